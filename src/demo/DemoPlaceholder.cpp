// Keeps the game library non-empty until the game's own folders fill up.
namespace nf::demo {}

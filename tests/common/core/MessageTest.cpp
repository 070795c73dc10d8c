/*
 * Checks which components a message sent by name through a World reaches, and in what form its
 * argument arrives. Each test builds a World of its own, puts Recorders on its objects, sends, and
 * reads what they noted. No frame is run in between, so delivery has to happen within the send
 * itself.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/core/World.h"

namespace nf {
namespace {

using test::Recorder;

// Two components of the same type show that delivery does not stop at the first; comparing whole
// lists also rules out a second delivery.
TEST(MessageTest, ReachesEveryComponentOfTheObjectThatAnswers) {
    World w;
    GameObject* g = w.CreateObject("LevelManager");
    auto* a = g->AddComponent<Recorder>();
    auto* b = g->AddComponent<Recorder>();
    w.SendMessage(g, "Ping");
    EXPECT_EQ(a->received, std::vector<std::string>{"Ping"});
    EXPECT_EQ(b->received, std::vector<std::string>{"Ping"});
}

TEST(MessageTest, ArgumentsArriveAsTheReceiverExpects) {
    World w;
    GameObject* g = w.CreateObject("Target");
    auto* r = g->AddComponent<Recorder>();
    struct Case {
        const char* message;
        MessageArg arg;
        const char* expected;
    } cases[] = {
        {"TakeInt", MessageArg(3), "TakeInt 3"},
        {"TakeFloat", MessageArg(0.5f), "TakeFloat 0.500000"},
        {"TakeFloat", MessageArg(2), "TakeFloat 2.000000"},  // numbers convert
        {"TakeString", MessageArg(std::string("Level 1-1")), "TakeString Level 1-1"},
        {"TakeBool", MessageArg(true), "TakeBool true"},
    };
    for (const Case& c : cases) {
        // One recorder serves all cases, so it is emptied for the size check to count this message
        // alone.
        r->received.clear();
        w.SendMessage(g, c.message, c.arg);
        ASSERT_EQ(r->received.size(), 1u) << c.message;
        EXPECT_EQ(r->received[0], c.expected);
    }
}

TEST(MessageTest, UnknownNamesAndMismatchedArgumentsAreIgnored) {
    World w;
    GameObject* g = w.CreateObject("Target");
    auto* r = g->AddComponent<Recorder>();
    test::LogCapture logs;
    w.SendMessage(g, "NoSuchMessage");
    // The name is known but a string is no int: the handler must not run, and the log must say so.
    w.SendMessage(g, "TakeInt", MessageArg(std::string("three")));
    w.SendMessage(nullptr, "Ping");
    EXPECT_TRUE(r->received.empty());
    EXPECT_TRUE(logs.Contains("wrong kind"));
}

TEST(MessageTest, UpwardsVisitsTheObjectAndEachAncestor) {
    World w;
    GameObject* top = w.CreateObject("Top");
    GameObject* mid = w.CreateObject("Mid", top);
    GameObject* leaf = w.CreateObject("Leaf", mid);
    // Shares the parent but is not on the way up from the leaf, so it must hear nothing.
    GameObject* sibling = w.CreateObject("Sibling", top);
    auto* rTop = top->AddComponent<Recorder>();
    auto* rMid = mid->AddComponent<Recorder>();
    auto* rLeaf = leaf->AddComponent<Recorder>();
    auto* rSibling = sibling->AddComponent<Recorder>();
    w.SendMessageUpwards(leaf, "Ping");
    EXPECT_EQ(rTop->count("Ping"), 1);
    EXPECT_EQ(rMid->count("Ping"), 1);
    EXPECT_EQ(rLeaf->count("Ping"), 1);
    EXPECT_EQ(rSibling->count("Ping"), 0);
}

TEST(MessageTest, InactiveObjectsGetNothing) {
    World w;
    GameObject* g = w.CreateObject("Target");
    auto* r = g->AddComponent<Recorder>();
    // Switched off after the recorder is attached, so only the object's state can keep the message
    // away.
    g->SetActive(false);
    w.SendMessage(g, "Ping");
    EXPECT_TRUE(r->received.empty());
}

}  // namespace
}  // namespace nf

#include "core/Ask/AskAnswerNoteSection.h"
#include "core/Ask/AskDisplay.h"
#include "core/Ask/AskThread.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

Instant at(double seconds) { return Instant::fromSecondsSince1970(seconds); }

AskTurn turn(const std::string& question, double askedAt = 0) {
    return AskTurn(Uuid::random(), question, std::nullopt, "", {}, std::string("GPT-5.5"), at(askedAt));
}

AskTurn answered(const std::string& question, const std::string& answer, AskTurn::State state = AskTurn::State::done) {
    auto made = turn(question);
    made.requestSentAt = at(1);
    made.append(answer);
    made.finish(state, std::nullopt, at(3));
    return made;
}

TEST(AskTurn, FinishEditsAndNormalisation) {
    auto t = turn("Why?");
    EXPECT_EQ(t.label, "Why?");
    EXPECT_FALSE(t.saveEdit("early"));
    t.finish(AskTurn::State::done, std::string("ignored"), at(5));
    EXPECT_EQ(t.failureMessage(), std::nullopt);
    EXPECT_EQ(t.thinkingSeconds(), std::nullopt);
    EXPECT_EQ(t.endedAt(), std::nullopt);
    t.finish(AskTurn::State::failed, std::string("late"), at(6));
    EXPECT_EQ(t.state(), AskTurn::State::done);

    auto failed = turn("x");
    failed.requestSentAt = at(10);
    failed.finish(AskTurn::State::failed, std::string("Network down"), at(4));
    EXPECT_EQ(failed.failureMessage(), "Network down");
    EXPECT_EQ(failed.thinkingSeconds(), 0.0);

    auto edited = answered("Q", "Plan  —  go");
    EXPECT_EQ(edited.originalAnswer(), "Plan , go");
    EXPECT_FALSE(edited.saveEdit("   "));
    EXPECT_TRUE(edited.saveEdit("Mine"));
    EXPECT_FALSE(edited.saveEdit("Mine"));
    EXPECT_FALSE(edited.saveEdit(" \n"));
    EXPECT_EQ(edited.answer(), "Mine");
    EXPECT_TRUE(edited.saveEdit(edited.originalAnswer()));
    EXPECT_FALSE(edited.isEdited());
    EXPECT_FALSE(edited.saveEdit(edited.originalAnswer()));

    EXPECT_EQ(AskAnswerText::normalized("Cost — high"), "Cost, high");
    EXPECT_EQ(AskAnswerText::normalized("a\u2014b"), "a, b");
    EXPECT_EQ(AskAnswerText::normalized("pages 3\u20135"), "pages 3\u20135");
    EXPECT_EQ(AskAnswerText::normalized("now \u2013 later"), "now - later");
    EXPECT_EQ(AskAnswerText::normalized("  two  spaces  "), " two spaces ");
}

TEST(AskThread, ConversationHistoryAndSearchText) {
    AskThread thread{Uuid::random(), AskScope::acrossMeetings(), at(0), {}, std::nullopt};
    for (int i = 0; i < 11; ++i) thread.turns.push_back(answered("q" + std::to_string(i), "a" + std::to_string(i)));
    thread.turns.push_back(answered("failed", "x", AskTurn::State::failed));
    auto neverSent = turn("unsent");
    neverSent.append("text");
    neverSent.finish(AskTurn::State::stopped, std::nullopt, at(2));
    thread.turns.push_back(neverSent);
    thread.turns.push_back(answered("stopped", "partial", AskTurn::State::stopped));
    auto current = turn("now");
    thread.turns.push_back(current);

    const auto history = thread.conversation(current.id);
    ASSERT_EQ(history.size(), 20u);
    EXPECT_EQ(history[0].content, "q2");
    EXPECT_EQ(history[1].role, ChatMessage::Role::assistant);
    EXPECT_EQ(history[18].content, "stopped");
    EXPECT_TRUE(thread.conversation(thread.turns[0].id).empty());
    EXPECT_EQ(thread.conversation(Uuid::random()).size(), 20u);

    EXPECT_EQ(AskThread::searchText("C", {"A", "B", "D"}), "C\nB\nD");
    EXPECT_EQ(AskThread::searchText("C", {}), "C");
    EXPECT_EQ(thread.questions(thread.turns[2].id), (std::vector<std::string>{"q0", "q1"}));
    EXPECT_EQ(thread.title(), "q0");
}

TEST(AskThreadLibrary, ThreadLimitScopesAndShowing) {
    AskThreadLibrary library;
    const auto home = AskScope::acrossMeetings();
    auto first = turn("first");
    const auto firstID = first.id;
    EXPECT_TRUE(library.append(first, home, at(1)).empty());
    auto followUp = turn("follow-up");
    const auto followUpID = followUp.id;
    library.append(followUp, home, at(2));
    EXPECT_EQ(library.threads().size(), 1u);

    for (int i = 0; i < 19; ++i) library.append(turn("m" + std::to_string(i)), AskScope::meeting(Uuid::random()), at(10 + i));
    EXPECT_EQ(library.threads().size(), 20u);
    const auto cut = library.append(turn("one more"), AskScope::folder(Uuid::random()), at(100));
    EXPECT_EQ(library.threads().size(), 20u);
    EXPECT_EQ(cut, (std::vector<Uuid>{firstID, followUpID}));
    EXPECT_EQ(library.shownThread(home), nullptr);
    EXPECT_FALSE(library.isOpen(home));
    EXPECT_EQ(library.turn(firstID), nullptr);

    const auto person = AskScope::people("ana@example.test");
    library.append(turn("about Ana"), person, at(200));
    const auto shown = library.shownThread(person)->id;
    library.startFreshThread(person);
    EXPECT_TRUE(library.isOpen(person));
    EXPECT_EQ(library.shownThread(person), nullptr);
    library.show(shown, home, at(300));
    EXPECT_EQ(library.shownThread(home), nullptr);
    library.show(shown, person, at(300));
    EXPECT_EQ(library.shownThread(person)->openedAt, at(300));
    EXPECT_EQ(library.shownThread(person)->lastActiveAt(), at(300));
    library.close(person);
    EXPECT_FALSE(library.isOpen(person));
    EXPECT_EQ(library.threadsFor(person).size(), 1u);
}

TEST(AskThreadStore, TellsObserversOfEveryChange) {
    AskThreadStore store;
    int told = 0;
    store.observe([&](const AskThreadLibrary&) { ++told; });
    auto t = turn("q");
    const auto turnID = t.id;
    store.change([&](AskThreadLibrary& library) { library.append(t, AskScope::acrossMeetings(), at(0)); });
    store.change([&](AskThreadLibrary& library) {
        library.updateTurn(turnID, [](AskTurn& changed) { changed.append("piece"); });
    });
    EXPECT_EQ(told, 2);
    EXPECT_EQ(store.library().turn(turnID)->receivedText(), "piece");
}

TEST(AskThinkingClock, Seconds) {
    EXPECT_EQ(AskThinkingClock::liveSeconds(at(10), at(10.4)), 1);
    EXPECT_EQ(AskThinkingClock::liveSeconds(at(10), at(11)), 2);
    EXPECT_EQ(AskThinkingClock::liveSeconds(at(10), at(5)), 1);
    const std::pair<double, long long> finals[] = {{0, 1}, {0.2, 1}, {1.0, 1}, {1.5, 2}, {2.0, 2}, {2.1, 3}};
    for (const auto& [seconds, shown] : finals) EXPECT_EQ(AskThinkingClock::finalSeconds(seconds), shown);
}

TEST(AskDisplay, FollowUpsContinuationAndAges) {
    AskThread thread{Uuid::random(), AskScope::acrossMeetings(), at(0), {answered("a", "x"), answered("b", "y")}, std::nullopt};
    EXPECT_EQ(AskFollowUp::prompts(thread.turns[1].id, thread), (std::vector<std::string>{"Say more", "Shorter"}));
    EXPECT_TRUE(AskFollowUp::prompts(thread.turns[0].id, thread).empty());
    auto editedOnly = answered("c", "");
    editedOnly.saveEdit("mine");
    thread.turns.push_back(editedOnly);
    EXPECT_EQ(AskFollowUp::prompts(thread.turns[2].id, thread).size(), 2u);

    AskThreadLibrary library;
    const auto home = AskScope::acrossMeetings();
    library.append(answered("q", "a"), home, at(0));  // ends at 3
    EXPECT_EQ(AskHomeContinuation::placeholder(library, at(1803), "Ask"), "Continue chat");
    EXPECT_FALSE(AskHomeContinuation::startsNewThread(library, at(1803)));
    EXPECT_EQ(AskHomeContinuation::placeholder(library, at(1804), "Ask"), "Ask");
    EXPECT_TRUE(AskHomeContinuation::startsNewThread(library, at(1804)));
    library.startFreshThread(home);
    EXPECT_FALSE(AskHomeContinuation::startsNewThread(library, at(1804)));

    struct Age {
        double ago;
        std::string label;
    };
    const Age ages[] = {{59, "Just now"},         {60, "1 minutes ago"},  {3599, "59 minutes ago"}, {3600, "1 hours ago"},
                        {86399, "23 hours ago"}, {86400, "1 days ago"},   {-5, "Just now"}};
    for (const auto& a : ages) EXPECT_EQ(AskThreadAge::label(at(1'000'000 - a.ago), at(1'000'000)), a.label);
}

TEST(AskDisplay, StreamingTextHoldsBackUnfinishedMarkdown) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"-", ""},
        {"##", ""},
        {"12.", ""},
        {"Intro\n```swift", "Intro\n"},
        {"done\n", "done\n"},
        {"see `code", "see "},
        {"a **bold", "a bold"},
        {"**x** and **y", "**x** and y"},
        {"- item", "- item"},
        {"`open\n**still", "`open\nstill"},
    };
    for (const auto& c : cases) EXPECT_EQ(AskStreamingText::displayable(c.text), c.shown) << c.text;
}

TEST(AskAnswerNoteSection, TitlesSectionsInsertionAndUndo) {
    EXPECT_EQ(AskAnswerNoteSection::title(" \n\r\n "), "Answer");
    EXPECT_EQ(AskAnswerNoteSection::title("What\n\nabout   the\r\n\r\nplan?"), "What about the plan?");
    const std::string longQuestion(130, 'q');
    EXPECT_EQ(AskAnswerNoteSection::title(longQuestion), std::string(120, 'q') + "...");
    const std::string spaced = std::string(119, 'q') + " " + std::string(10, 'r');
    EXPECT_EQ(AskAnswerNoteSection::title(spaced), std::string(119, 'q') + "...");

    EXPECT_EQ(AskAnswerNoteSection::withoutMomentMarkers("- Cut costs `00:12:05`\n- Kept [00:12:05]\n- `1:02:03` and `12:05`"),
              "- Cut costs\n- Kept [00:12:05]\n- and");
    EXPECT_EQ(AskAnswerNoteSection::section("Q", " `00:00:01` \n"), "## Q\n\n\n");

    const std::string section = AskAnswerNoteSection::section("Q", "A");
    EXPECT_EQ(AskAnswerNoteSection::insertion("Q", "A", ""), section);
    EXPECT_EQ(AskAnswerNoteSection::insertion("Q", "A", "text"), "\n\n" + section);
    EXPECT_EQ(AskAnswerNoteSection::insertion("Q", "A", "text\n"), "\n" + section);
    EXPECT_EQ(AskAnswerNoteSection::insertion("Q", "A", "text\n\n"), section);
    EXPECT_EQ(AskAnswerNoteSection::insertion("Q", "A", "text\r\n"), "\n\n" + section);

    const std::string note = "My note";
    const auto inserted = AskAnswerNoteSection::insertion("Q", "A", note);
    EXPECT_EQ(AskAnswerNoteSection::removing(inserted, note + inserted), note);
    EXPECT_EQ(AskAnswerNoteSection::removing(inserted, note + inserted + "typed"), std::nullopt);
    EXPECT_EQ(AskAnswerNoteSection::removing("", note), std::nullopt);
}

} // namespace
} // namespace lumivane

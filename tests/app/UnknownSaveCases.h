#pragma once
// What the movement and stock screens' tests share for letting go of an entry whose save
// lost the server at COMMIT: the states of the server afterwards, and the clerk's answers
// to the questions that letting go asks.
#include "app/CariIslemKayit.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/platform/db/DroppingProxy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace unknownsave
{

enum class Server { Away, Stored, NotStored };

struct Outcome {
    const char *name;
    Server server;
    testdb::DroppingProxy::Drop drop; // where the relay cut the COMMIT
};

inline constexpr Outcome kOutcomes[] = {
    { "the server still away", Server::Away, testdb::DroppingProxy::Drop::AfterAnswer },
    { "the server back, the save stored", Server::Stored, testdb::DroppingProxy::Drop::AfterAnswer },
    { "the server back, the save not stored", Server::NotStored, testdb::DroppingProxy::Drop::BeforeServer },
};

// How many of the messages shown carry `text`.
inline long shown(const platform::ui::ScriptedDialogs &dialogs, const QString &text)
{
    return std::count_if(dialogs.messages.begin(), dialogs.messages.end(),
        [&](const platform::ui::MessageRequest &m) { return m.text == text; });
}

// Lets the entry go by `way`: "Kaydedilmemiş Bilgi" is answered Evet first where the way
// asks it (and only there), then the questions after it take `answers`.
inline void letGo(platform::ui::ScriptedDialogs &dialogs, const std::function<void()> &way, bool asksFirst,
    std::initializer_list<int> answers)
{
    dialogs.messages.clear();
    if (asksFirst)
        dialogs.messageAnswers.push_back(platform::ui::IdYes);
    dialogs.messageAnswers.insert(dialogs.messageAnswers.end(), answers);
    way();
    dialogs.messageAnswers.clear();
    EXPECT_EQ(shown(dialogs,
                  QString::fromUtf16(u"Lütfen Dikkat! Kaydedilmemiş Bilgi (ler) Var. "
                                     u"Kaydetmeden Çıkmak İstiyor musunuz?")),
        asksFirst ? 1 : 0);
}

// The question asked before a save of unknown outcome is let go: once, under the
// connection's title, Evet/Hayır with Hayır first.
inline void expectQuestion(const platform::ui::ScriptedDialogs &dialogs)
{
    ASSERT_EQ(shown(dialogs, BelirsizKayittanVazgecmeSorusu()), 1);
    const auto question = std::find_if(dialogs.messages.begin(), dialogs.messages.end(),
        [](const platform::ui::MessageRequest &m) { return m.text == BelirsizKayittanVazgecmeSorusu(); });
    EXPECT_EQ(question->title, BelirsizKayitBasligi());
    EXPECT_EQ(question->flags, 292); // Evet/Hayır, Hayır first
}

} // namespace unknownsave

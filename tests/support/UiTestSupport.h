#pragma once

// What the widget tests share: the dataset fixture (a copy of the small requisition database and
// the "Data_Base" connection on it), the scripted interaction installed for every test, real
// windows shown offscreen and made active, and screenshots of them when asked for.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <memory>

#include "DbFixture.h"
#include "platform/db/Query.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/ScriptedInteraction.h"

namespace uitest {

// Saves a PNG of `window` in the folder named by SOLICITACAO_SCREENSHOTS, when it names one.
inline void screenshot(QWidget& window, const QString& name) {
    const QString folder = qEnvironmentVariable("SOLICITACAO_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    window.grab().save(QDir(folder).filePath(QStringLiteral("ui-%1.png").arg(name)));
}

// Shows a window and makes it the active one, as a person clicking on it would; saves its
// screenshot (named after the test) when screenshots are asked for.
inline bool showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    const bool active = QTest::qWaitForWindowActive(&window);
    // Views lay themselves out (and grids read their first page) from zero-delay timers.
    for (int i = 0; i < 3; ++i) QTest::qWait(1);
    static int shown = 0;
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
        screenshot(window, QStringLiteral("%1.%2-%3")
                               .arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))
                               .arg(++shown));
    return active;
}

class UiTest : public dbtest::DatabaseTest {
  protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        ui::setErrorHandler({});  // the default: the error's text as an error message
        ui::setInteraction(&script);
        script.setScreenshotFolder(qEnvironmentVariable("SOLICITACAO_SCREENSHOTS"));
    }
    void TearDown() override {
        EXPECT_TRUE(script.unexpected().isEmpty())
            << script.unexpected().join(QLatin1Char('\n')).toStdString();
        // A step left over means a call the test counted on never came: the checks inside a modal
        // step, for one, never ran.
        EXPECT_TRUE(script.unusedSteps().isEmpty())
            << "scripted steps left unused:\n"
            << script.unusedSteps().join(QLatin1Char('\n')).toStdString();
        ui::setInteraction(nullptr);
        DatabaseTest::TearDown();
    }

    // The requisitions of the fixture in number order, with cached updates (edits stay in the
    // query until applied).
    std::unique_ptr<db::Query> requisitions() {
        auto q = std::make_unique<db::Query>();
        q->setSql(dbtest::lines(
            {"SELECT NUMERO_SOLICITACAO, MARCA, OBSERVACAO, PRIORIDADE, TIPO, PREVISAO_ENTREGA,",
             " QUANTIDADE, CODIGO_EMPRESA FROM DUDEV_MAT.SOLICITACAO_COMPRA",
             " ORDER BY NUMERO_SOLICITACAO"}));
        q->setCachedUpdates(true);
        q->open();
        return q;
    }

    // The texts of the error messages shown so far.
    QStringList errorTexts() const {
        QStringList texts;
        for (const auto& m : script.messages())
            if (m.icon == ui::MessageIcon::Error) texts << m.text;
        return texts;
    }

    ui::ScriptedInteraction script;
};

}  // namespace uitest

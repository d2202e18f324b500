#include <gtest/gtest.h>

#include <QApplication>

// The main of every test binary of widgets, windows and reports: controls are real widgets, reports
// measure text and the preview is a real window, so the tests need an application object, on the
// offscreen platform unless told otherwise (test discovery runs this too, with no display).
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

#include "support/temp_dir.h"
#include "window_fixtures.h"

using vistrel::testing::temp_dir;
namespace fs = std::filesystem;

namespace {

QProcessEnvironment without_display() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    return environment;
}

QProcessEnvironment screenshot_run(const QString& out, const QString& picture) {
    QProcessEnvironment environment = without_display();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("VISTREL_SCREENSHOT", out);
    environment.insert("VISTREL_SCREENSHOT_IMPORT", picture);
    return environment;
}

}  // namespace

class window_launch : public QObject {
    Q_OBJECT

  private slots:
    void without_a_display_the_window_does_not_open_and_says_so();
    void the_screenshot_run_imports_runs_the_straight_series_and_saves_the_window();
    void a_failing_screenshot_run_reports_on_standard_error();
};

void window_launch::without_a_display_the_window_does_not_open_and_says_so() {
    temp_dir folder;
    const auto run = vistrel::testing::run_vistrel(folder.path(), {}, without_display());
    QCOMPARE(run.exit_code, 2);
    QVERIFY2(run.standard_error.startsWith("vistrel: no display"), run.standard_error.constData());
    QVERIFY(fs::is_empty(folder.path()));
}

void window_launch::the_screenshot_run_imports_runs_the_straight_series_and_saves_the_window() {
    temp_dir folder;
    vistrel::testing::write_face_bitmap("face.bmp");
    const auto run = vistrel::testing::run_vistrel(folder.path(), {"--decimal-separator", ","},
                                                   screenshot_run("shot.png", "face.bmp"));
    QVERIFY2(run.exit_code == 0, run.standard_error.constData());

    const QImage shot("shot.png");
    QCOMPARE(shot.size(), QSize(1009, 731));
    // The preview is no longer blank: the clear made it white.
    QCOMPARE(shot.pixel(10 + 1, 16 + 1), qRgb(255, 255, 255));

    QTemporaryDir cli_folder;
    const fs::path cli_path = cli_folder.path().toStdString();
    vistrel::testing::write_face_bitmap(cli_path / "face.bmp");
    const auto cli = vistrel::testing::run_vistrel(
        cli_path, {"--quiet", "--decimal-separator", ",", "import", "face.bmp", "series90"});
    QCOMPARE(cli.exit_code, 0);
    for (const char* file : {"original.txt", "source.txt", "sprites90.txt"})
        QCOMPARE(vistrel::testing::file_bytes(file), vistrel::testing::file_bytes(cli_path / file));
}

void window_launch::a_failing_screenshot_run_reports_on_standard_error() {
    temp_dir folder;
    const auto run = vistrel::testing::run_vistrel(folder.path(), {"--decimal-separator", ","},
                                                   screenshot_run("shot.png", "missing.bmp"));
    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.standard_error.contains("vistrel: Cannot open file \""),
             run.standard_error.constData());
    QVERIFY(!fs::exists("shot.png"));
}

QTEST_MAIN(window_launch)
#include "window_launch_test.moc"

#include "tests/gui/studio_test.h"

#include <QApplication>
#include <QElapsedTimer>

namespace qvtest {

namespace fs = std::filesystem;

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TStudioTest::TStudioTest() {
    // Online information was asked about already, so start-up asks nothing.
    fs::create_directories(home.Path() / "data");
    WriteFile(home / "data/config.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                                        "<QuarvenithConfigFile strucVer=\"1.2\">\r\n <online asked=\"true\" "
                                        "enabled=\"false\"/>\r\n</QuarvenithConfigFile>\r\n");
}

qv::TFrmWorkSpace* TStudioTest::Start(const fs::path& library, const std::vector<std::string>& arguments) {
    fs::path folder = library;
    if (folder.empty()) {
        folder = files.Path() / "ldraw";
        fs::create_directories(folder / "parts");
        fs::create_directories(folder / "p");
    }
    ldrawEnv.emplace("LDRAWDIR", folder.c_str());
    if (!studio.Start(arguments)) return nullptr;
    qv::TFrmWorkSpace* main = studio.MainWindow();
    main->resize(1280, 1000);
    WaitFor([main] { return main->WorkspaceInitialized(); }, 10000);
    return main;
}

} // namespace qvtest

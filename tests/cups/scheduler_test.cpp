// One job through a CUPS scheduler that the test starts itself: private folders, a socket of
// its own and a loopback port, the project's PPD and filters. The printer is added with
// lpadmin, the job printed with lp, and the printer data found in the printer's output file.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cups_test_support.h"

namespace fs = std::filesystem;

namespace {

int FreeLoopbackPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    int port = ntohs(address.sin_port);
    close(s);
    return port;
}

class Scheduler : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = ScratchFolder();
        for (const char* sub : {"etc/ppd", "bin/filter", "bin/backend", "cache", "state", "spool",
                                "tmp", "log", "out"}) {
            fs::create_directories(dir_ + "/" + sub);
        }
        // The filters run as the scheduler's user for jobs (lp): they write only below tmp and
        // the output file is made by the scheduler.
        chmod((dir_ + "/tmp").c_str(), 01777);
        chmod((dir_ + "/out").c_str(), 01777);
        for (const char* from : {"filter", "backend"}) {
            for (const auto& e : fs::directory_iterator(std::string("/usr/lib/cups/") + from)) {
                fs::create_symlink(e.path(), dir_ + "/bin/" + from + "/" + e.path().filename().string());
            }
        }
        // The scheduler starts every filter through its helper in daemon/.
        fs::create_symlink("/usr/lib/cups/daemon", dir_ + "/bin/daemon");
        fs::create_symlink(QPX_BIN_DIR "/rastertoqpx", dir_ + "/bin/filter/rastertoqpx");
        fs::create_symlink(QPX_BIN_DIR "/qpxtoprinter", dir_ + "/bin/filter/qpxtoprinter");
        for (const char* f : {"qpx-p4410.types", "qpx-p4410.convs"}) {
            fs::copy_file(std::string(QPX_SOURCE_DIR "/cups/") + f, dir_ + "/etc/" + f);
        }
        port_ = FreeLoopbackPort();
        std::ofstream(dir_ + "/etc/cups-files.conf")
            << "ServerRoot " << dir_ << "/etc\nServerBin " << dir_ << "/bin\nDataDir /usr/share/cups\n"
            << "CacheDir " << dir_ << "/cache\nStateDir " << dir_ << "/state\nRequestRoot " << dir_
            << "/spool\nTempDir " << dir_ << "/tmp\nErrorLog " << dir_ << "/log/error_log\n"
            << "AccessLog " << dir_ << "/log/access_log\nPageLog " << dir_ << "/log/page_log\n"
            << "FileDevice Yes\nSystemGroup root\nPrintcap " << dir_ << "/printcap\n";
        std::ofstream(dir_ + "/etc/cupsd.conf")
            << "Listen " << dir_ << "/cups.sock\nListen 127.0.0.1:" << port_ << "\nLogLevel info\nMaxLogSize 0\n"
            << "WebInterface No\nBrowsing Off\nDefaultAuthType None\n"
            << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        pid_ = fork();
        if (pid_ == 0) {
            freopen((dir_ + "/log/cupsd.out").c_str(), "w", stdout);
            freopen((dir_ + "/log/cupsd.err").c_str(), "w", stderr);
            execlp("cupsd", "cupsd", "-f", "-c", (dir_ + "/etc/cupsd.conf").c_str(), "-s",
                   (dir_ + "/etc/cups-files.conf").c_str(), nullptr);
            _exit(127);
        }
        for (int i = 0; i < 100 && !fs::exists(dir_ + "/cups.sock"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(fs::exists(dir_ + "/cups.sock")) << "cupsd did not start";
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    RunResult Client(const std::vector<std::string>& argv) {
        return RunProgram(argv, {{"CUPS_SERVER", dir_ + "/cups.sock"}}, "", dir_ + "/log/client.out");
    }
    std::string ReadLog(const std::string& name) {
        std::ifstream in(dir_ + "/log/" + name);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

TEST_F(Scheduler, PrintsAJobFromLpIntoThePrintersOutputFile) {
    std::string output = dir_ + "/out/printer.prn";
    RunResult r = Client({"lpadmin", "-p", "QPX-P4410", "-E", "-v", "file://" + output, "-P",
                          SharedCupsSetup().ppd, "-o", "PrinterVariant=Engine2"});
    ASSERT_EQ(r.status, 0) << r.errors;

    std::vector<uint8_t> jpeg = EncodeJpeg(TestPattern(620, 922), 95);
    ASSERT_TRUE(WriteBytes(dir_ + "/photo.jpg", jpeg));
    // Submitted over the loopback port, as a client on the network would.
    r = RunProgram({"lp", "-h", "127.0.0.1:" + std::to_string(port_), "-d", "QPX-P4410", "-o",
                    "PageSize=4x6inch", "-n", "2", dir_ + "/photo.jpg"},
                   {}, "", dir_ + "/log/lp.out");
    ASSERT_EQ(r.status, 0) << r.errors;

    // Done when the page log has the page and no job is left.
    bool done = false;
    for (int i = 0; i < 240 && !done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        RunResult queued = Client({"lpstat", "-o", "QPX-P4410"});
        std::ifstream in(dir_ + "/log/client.out");
        std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        done = queued.status == 0 && list.empty() && fs::exists(output);
    }
    ASSERT_TRUE(done) << ReadLog("error_log");
    // One page of 4 x 6 for the second engine: three planes of 1240 lines of 2076 bytes; the
    // printer makes the two copies from the page header.
    EXPECT_EQ(fs::file_size(output), 3u * 1240u * 2076u) << ReadLog("error_log");
    // The page the filter reported, counted with its copies.
    std::string pages = ReadLog("page_log");
    EXPECT_NE(pages.find("QPX-P4410 root 1 ["), std::string::npos) << pages;
    EXPECT_NE(pages.find("] total 2 "), std::string::npos) << pages;
    std::string log = ReadLog("error_log");
    EXPECT_EQ(log.find("\nE ["), std::string::npos) << log;
}

}  // namespace

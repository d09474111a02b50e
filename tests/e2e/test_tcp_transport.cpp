// A logger behind a serial device server: the simulator's line served on a TCP port by socat,
// reached with --port tcp://HOST:PORT. The download gives the file the serial port gives; a
// connection that closes is a lost line, one that cannot be made a port error.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BatchTestUtil.h"
#include "SimClient.h"
#include "TestEnv.h"
#include "batch/Batch.h"

namespace {

namespace fs = std::filesystem;
using batchtest::maskDate;
using batchtest::readText;
using batchtest::runVrx;
using loggersim::client::SimProcess;

// A port no one listens on now (the kernel's choice for a socket bound to port 0).
int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Stays 0 when bind or getsockname fails, which SetUp turns into a failed assertion instead of
    // a test run on a meaningless port.
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// Makes a real connection attempt, so true means that something on the loopback accepted it. It
// fits a port with no server. On a DeviceServer it would use up the single connection that socat
// serves.
bool listening(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// socat serving one pseudo-terminal on a TCP port of the loopback for one connection, as a
// serial device server serves its port: bytes pass both ways untouched.
class DeviceServer {
public:
    // Forks socat and then polls the kernel's socket table up to 200 times, 20 ms apart, so it
    // gives up after about 4 seconds. False also covers a machine without socat, where the child
    // has already left with status 127.
    bool start(const std::string &link, int port) {
        pid_ = fork();
        if (pid_ == 0) {
            const std::string listen =
                "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr";
            const std::string line = "FILE:" + link + ",raw,echo=0";
            execlp("socat", "socat", listen.c_str(), line.c_str(), static_cast<char *>(nullptr));
            // Reached only when execlp fails. _exit keeps the child from running the test
            // program's exit handlers and from flushing its copied output buffers.
            _exit(127);
        }
        // socat's own probe connection would take the line: wait for the port by its listing.
        for (int i = 0; i < 200; ++i) {
            if (portListed(port)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Kills and reaps the child. Setting pid_ back to -1 makes a second call do nothing, so the
    // destructor may follow an explicit stop. The guard matters because kill with -1 would signal
    // far more than socat.
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    ~DeviceServer() { stop(); }

private:
    // Finds the listener without connecting to it. The table prints ports as four upper-case hex
    // digits after the address, so port 8080 is looked for as ":1F90", on a line that also carries
    // the listening state.
    static bool portListed(int port) {
        std::ifstream tcp("/proc/net/tcp");
        char hex[8];
        std::snprintf(hex, sizeof hex, ":%04X", port);
        std::string line;
        while (std::getline(tcp, line))
            if (line.find(std::string("0100007F") + hex) != std::string::npos &&
                line.find(" 0A ") != std::string::npos)
                return true;
        return false;
    }
    pid_t pid_ = -1;
};

class TcpTransport : public vrxtest::UiTest {
protected:
    // The base SetUp must come first, because home() supplies the directory that holds the
    // simulator's link, the settings and the output files.
    void SetUp() override {
        UiTest::SetUp();
        dir_ = home().path().string();
        port_ = freePort();
        ASSERT_GT(port_, 0);
    }
    std::string link() const { return dir_ + "/logger"; }
    std::string url() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
    // Runs the program's download command with the test's own directory as settings. The port may
    // be a tcp URL, the pseudo-terminal's path or a COM name, and extra options go last.
    batchtest::ProgramRun download(const std::string &port, const std::string &output,
                                   std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"download", "--port",     port, "--output",
                                      output,     "--settings", dir_};
        args.insert(args.end(), extra.begin(), extra.end());
        return runVrx(args, dir_);
    }
    std::string dir_;
    int port_ = 0;
};

TEST_F(TcpTransport, DownloadGivesTheFileTheSerialPortGives) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--link", link(), "--model", "KT102", "--records", "1500", "--id",
                           "NET-1", "--seed", "3"}));
    DeviceServer server;
    ASSERT_TRUE(server.start(link(), port_));

    const std::string overTcp = dir_ + "/tcp.csv";
    const auto net = download(url(), overTcp, {"--quiet"});
    ASSERT_EQ(net.status, BatchOk) << net.err;
    // Ends socat's hold on the pseudo-terminal before the second download opens the same one
    // directly.
    server.stop();

    const std::string overPty = dir_ + "/pty.csv";
    const auto serial = download(link(), overPty, {"--quiet"});
    ASSERT_EQ(serial.status, BatchOk) << serial.err;

    const std::string expected = readText(overPty);
    // The 1,500 records and one further line. This also keeps two equally empty files from passing
    // the comparison below.
    ASSERT_EQ(batchtest::countLines(expected), 1501);
    EXPECT_EQ(maskDate(readText(overTcp)), maskDate(expected));
}

TEST_F(TcpTransport, PortsEntryNamesTheDeviceServer) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--link", link(), "--model", "KT102", "--records", "200"}));
    DeviceServer server;
    ASSERT_TRUE(server.start(link(), port_));
    std::string ini = home().read("local.ini");
    const size_t ports = ini.find("[Ports]");
    ASSERT_NE(ports, std::string::npos);
    // "[Ports]" is 7 characters long, so the new entry lands directly after the section's heading
    // and belongs to that section.
    ini.insert(ports + 7, "\nCOM9 = " + url());
    home().write("local.ini", ini);
    const auto run = download("COM9", dir_ + "/out.csv", {"--quiet"});
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_EQ(batchtest::countLines(readText(dir_ + "/out.csv")), 201);
}

TEST_F(TcpTransport, ClosedConnectionMidDownloadIsALostLine) {
    SimProcess sim;
    ASSERT_TRUE(
        sim.start({"--link", link(), "--model", "KT102", "--records", "16200", "--baud", "38400"}));
    DeviceServer server;
    ASSERT_TRUE(server.start(link(), port_));
    const std::string output = dir_ + "/out.csv";
    // At 38,400 baud 16,200 records need far longer than 2.5 seconds, so the server is killed
    // while records are still arriving.
    std::thread cut([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        server.stop();
    });
    const auto run = download(url(), output, {"--quiet"});
    // The thread holds a reference to server, so it has to end before that object is destroyed.
    cut.join();
    EXPECT_EQ(run.status, BatchLinkLost) << run.err;
    // rfind with position 0 is a starts-with test. The text after "after " depends on how far the
    // download came and is left open.
    EXPECT_EQ(
        run.err.rfind(
            "vrx download: lost the connection to the logger on " + url() + " (hang-up) after ", 0),
        0u)
        << run.err;
    // An interrupted download must not leave a partial file under the requested name.
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(TcpTransport, NoServerIsAPortError) {
    ASSERT_FALSE(listening(port_));
    const auto run = download(url(), dir_ + "/out.csv");
    EXPECT_EQ(run.status, BatchPortError);
    EXPECT_EQ(run.err.rfind("vrx download: cannot open " + url() + ": ", 0), 0u) << run.err;
    // A URL without a port is refused as a usage error, a different status from a well-formed
    // address that nobody answers.
    const auto malformed = download("tcp://127.0.0.1", dir_ + "/out.csv");
    EXPECT_EQ(malformed.status, BatchUsage) << malformed.err;
}

}  // namespace

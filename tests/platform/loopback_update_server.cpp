/*
 * Runs a Python HTTPS server as a child process for tests, in namespaces that hide the machine's
 * network, hosts file and CA bundle from this process. The first start prepares a sandbox shared
 * by the whole process: it makes the certificates, enters the namespaces and mounts its own files
 * over the system's. Each start then gets its own folder under that sandbox, spawns the server and
 * waits for its ready line on a pipe. From then on the test and the server communicate through
 * files in that folder: rules and content go in, and the request log comes out. Destroying the
 * object stops the server, while the sandbox stays until the process ends.
 */
#include "loopback_update_server.h"

#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "identity/build_settings.h"

// POSIX leaves this declaration to the program. Passing it on gives the server the variables of
// this process.
extern char** environ;

namespace orvel::test_support {
namespace {

namespace fs = std::filesystem;

// Limits each single wait for output, not the whole start.
constexpr int kStartMilliseconds = 30000;

bool WriteText(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  return static_cast<bool>(file);
}

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

bool BringLoopbackUp() {
  // The interface ioctls need some socket to act on; nothing is sent through this one.
  const int socket_handle = socket(AF_INET, SOCK_DGRAM, 0);
  if (socket_handle < 0) return false;
  ifreq request{};
  // The request starts zeroed, and copying at most IFNAMSIZ - 1 bytes keeps its last byte as the
  // terminator.
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ioctl(socket_handle, SIOCGIFFLAGS, &request) == 0;
  // The new flags are added to those just read, so the flags already set survive.
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
  up = up && ioctl(socket_handle, SIOCSIFFLAGS, &request) == 0;
  close(socket_handle);
  return up;
}

bool EnterNamespaces(std::string& why_not) {
  if (geteuid() != 0) {
    // Both IDs must be read before unshare: in a new user namespace without a mapping they would
    // read as the overflow ID.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    // The new user namespace is what gives an ordinary user the rights to make and change the
    // other two. The kernel refuses it to a process with more than one thread, so this has to run
    // before a test starts threads.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0) {
      why_not = "no user namespace: " + std::string(std::strerror(errno));
      return false;
    }
    // The kernel lets an unprivileged process write gid_map only after setgroups is denied, so
    // this comes first.
    WriteText("/proc/self/setgroups", "deny");
    // Inside ID, outside ID, count: for user 1000 the line "0 1000 1" makes that one user root
    // inside the namespace.
    if (!WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      why_not = "could not map the user";
      return false;
    }
  } else if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) {
    why_not = "no namespaces: " + std::string(std::strerror(errno));
    return false;
  }
  // Private propagation, applied to the whole tree, keeps the later bind mounts from spreading to
  // the machine's own mount namespace. A new network namespace starts with its loopback interface
  // down.
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || !BringLoopbackUp()) {
    why_not = "could not set up the private network";
    return false;
  }
  return true;
}

// Once per process: the certificates, the namespaces, the hosts file and the CA bundle.
const fs::path* PrepareSandbox(std::string& why_not) {
  static std::string failure;
  // A static initialiser runs once, so a failure is remembered as well: later calls return null
  // again with the same reason.
  static const fs::path* sandbox = [&]() -> const fs::path* {
    // Removed when the process ends.
    static struct Folder {
      fs::path path;
      ~Folder() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
      }
    } owned;
    char name[] = "/tmp/orvel-tls-XXXXXX";
    if (mkdtemp(name) == nullptr) {
      failure = "no temporary folder";
      return nullptr;
    }
    owned.path = name;
    const fs::path& folder = owned.path;
    const std::string host(kApprovedServerHost);
    const std::string f = folder.string();
    // A CA and a server certificate from it, the files named after the prefix.
    const auto make_pair = [&](const std::string& prefix) {
      // The commands are chained, so the first one that fails fails the pair. The server's key and
      // request are signed by the CA made just before, with the alternative names from ext.cnf.
      return Run("cd " + f +
                 " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
                 "-nodes -keyout " +
                 prefix + "ca.key -out " + prefix +
                 "ca.pem -days 2 -subj '/CN=Orvel Test CA' 2>/dev/null && "
                 "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " +
                 prefix + "server.key -out " + prefix + "server.csr -subj '/CN=" + host +
                 "' 2>/dev/null && openssl x509 -req -in " + prefix + "server.csr -CA " + prefix +
                 "ca.pem -CAkey " + prefix + "ca.key -CAcreateserial -out " + prefix +
                 "server.pem -days 2 -extfile ext.cnf 2>/dev/null");
    };
    // ext.cnf must exist before make_pair reads it. The hosts file also sends wrong-name.test to
    // the loopback address, but the certificate does not list that name, so a client gets a
    // connection and then a name mismatch.
    const bool made =
        WriteText(folder / "ext.cnf",
                  "subjectAltName=DNS:" + host + ",DNS:localhost,IP:127.0.0.1\n") &&
        make_pair("") && make_pair("untrusted-") &&
        WriteText(folder / "hosts", "127.0.0.1 localhost " + host + " wrong-name.test\n");
    if (!made) {
      failure = "could not make the test certificates";
      return nullptr;
    }
    if (!EnterNamespaces(failure)) return nullptr;
    // Bind mounts cover the two system files without changing them, and need both targets to
    // exist. The untrusted CA is left out of the bundle.
    if (mount((folder / "hosts").c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0 ||
        mount((folder / "ca.pem").c_str(), "/etc/ssl/certs/ca-certificates.crt", nullptr, MS_BIND,
              nullptr) != 0) {
      failure = "could not put the hosts file and CA bundle in place";
      return nullptr;
    }
    // Loopback traffic never goes through a proxy of the machine.
    setenv("no_proxy", "*", 1);
    return &owned.path;
  }();
  why_not = failure;
  return sandbox;
}

}  // namespace

std::unique_ptr<LoopbackUpdateServer> LoopbackUpdateServer::Start(const std::string& rules_json,
                                                                  std::string& why_not, int port,
                                                                  Issuer issuer) {
  const fs::path* sandbox = PrepareSandbox(why_not);
  if (sandbox == nullptr) return nullptr;
  static int serial = 0;
  const fs::path folder = *sandbox / ("server-" + std::to_string(++serial));
  fs::create_directories(folder / "root");
  WriteText(folder / "rules.json", rules_json);

  int ready_pipe[2];
  if (pipe(ready_pipe) != 0) {
    why_not = "no pipe";
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ready_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, ready_pipe[0]);
  const std::string root = (folder / "root").string(), rules = (folder / "rules.json").string(),
                    prefix = issuer == Issuer::kTrustedCa ? "" : "untrusted-",
                    cert = (*sandbox / (prefix + "server.pem")).string(),
                    key = (*sandbox / (prefix + "server.key")).string();
  std::vector<std::string> arguments = {"python3", ORVEL_UPDATE_SERVER,
                                        "--root",  root,
                                        "--cert",  cert,
                                        "--key",   key,
                                        "--host",  "127.0.0.1",
                                        "--port",  std::to_string(port),
                                        "--rules", rules};
  std::vector<char*> argv;
  // The pointers lead into the strings of `arguments`, which must stay unchanged until the spawn.
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t process = 0;
  const int spawned = posix_spawnp(&process, "python3", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, read returns 0 if the server exits early, and the loop
  // ends without waiting out the time limit.
  close(ready_pipe[1]);
  std::string output;
  char buffer[64];
  // The whole line, so that the server never writes to a closed pipe; it starts in well
  // under the time allowed.
  pollfd ready{ready_pipe[0], POLLIN, 0};
  // A read may bring just part of the line, so the output is gathered until the line is complete.
  while (spawned == 0 && output.find("ready\n") == std::string::npos &&
         poll(&ready, 1, kStartMilliseconds) == 1) {
    const ssize_t count = read(ready_pipe[0], buffer, sizeof buffer);
    if (count <= 0) break;
    output.append(buffer, static_cast<std::size_t>(count));
  }
  close(ready_pipe[0]);
  if (spawned != 0 || output.find("ready\n") == std::string::npos) {
    if (spawned == 0) {
      kill(process, SIGKILL);
      // Reaps the killed child, which would otherwise remain as a zombie.
      waitpid(process, nullptr, 0);
    }
    why_not = "the test server did not start";
    return nullptr;
  }
  return std::unique_ptr<LoopbackUpdateServer>(new LoopbackUpdateServer(folder.string(), process));
}

LoopbackUpdateServer::~LoopbackUpdateServer() {
  kill(process_, SIGTERM);
  // Waits until the server is gone, so that its port is no longer held by it when a test starts
  // the next one.
  waitpid(process_, nullptr, 0);
}

void LoopbackUpdateServer::SetRules(const std::string& rules_json) const {
  // Whole at once: the server reads the file again at each request.
  const fs::path rules = fs::path(folder_) / "rules.json";
  const fs::path next = fs::path(folder_) / "rules.json.next";
  if (!WriteText(next, rules_json)) throw std::runtime_error("could not write the server's rules");
  // A rename within one folder replaces the file in one step, so a request sees either the old
  // rules or the new ones, never half a file.
  fs::rename(next, rules);
}

void LoopbackUpdateServer::WriteFile(const std::string& path, const std::string& content) const {
  // Joined as text on purpose: the path begins with "/", and the path operator would drop the
  // folder before an absolute path. "/a/b" becomes root/a/b.
  const fs::path file = fs::path(folder_) / ("root" + path);
  fs::create_directories(file.parent_path());
  WriteText(file, content);
}

std::vector<std::string> LoopbackUpdateServer::Requests() const {
  // If there is no log yet, the stream fails to open and the result is an empty list.
  std::ifstream log(fs::path(folder_) / "requests.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

std::string LoopbackUpdateServer::CaFile() const {
  // The CA lies in the sandbox, one level above the server's folder. It is the trusted CA even for
  // a server started with the untrusted issuer.
  return (fs::path(folder_).parent_path() / "ca.pem").string();
}

}  // namespace orvel::test_support

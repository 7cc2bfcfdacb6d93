/*
 * Starts the running program again as a child and carries its output back through three pipes,
 * with one implementation for Windows and one for POSIX. Start creates the pipes, hands the child
 * the write ends and passes the report pipe's number as an argument, which the child gives to
 * ReportChannel::Open. The parent then reads each stream until it ends and calls Wait for the exit
 * status. A stream ends only when no process holds its write end, so the parent must close its own
 * copies right after starting the child.
 */
#include "host/validate/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace ztvalidate {

#if defined(_WIN32)
namespace {

// Null for a code not listed; Describe then prints the number alone.
const char* ExceptionName(unsigned long code) {
    switch (code) {
    case 0xC0000005ul: return "access violation";
    case 0xC00000FDul: return "stack overflow";
    case 0xC0000374ul: return "heap corruption";
    case 0xC0000409ul: return "stack buffer overrun";
    case 0xC000001Dul: return "illegal instruction";
    case 0xC0000094ul: return "integer division by zero";
    case 0x80000003ul: return "breakpoint";
    default: return nullptr;
    }
}

// One argument as CommandLineToArgvW and the C runtime split it again.
std::wstring Quoted(const std::string& argument) {
    std::wstring wide;
    if (!argument.empty()) {
        // The size includes the terminating zero: "abc" converts to 4, the string is made 3 long,
        // and the zero written by the second call lands on the string's own terminator.
        const int size = MultiByteToWideChar(CP_ACP, 0, argument.c_str(), -1, nullptr, 0);
        wide.resize(static_cast<size_t>(size > 0 ? size - 1 : 0));
        if (size > 1) MultiByteToWideChar(CP_ACP, 0, argument.c_str(), -1, &wide[0], size);
    }
    // An empty argument falls through to the quoting below and becomes "", otherwise it would
    // vanish from the command line.
    if (!wide.empty() && wide.find_first_of(L" \t\"") == std::wstring::npos) return wide;
    std::wstring text = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : wide) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote, so they are held back until the next
        // character is known. One backslash followed by a quote becomes three and the quote, which
        // is split again into one backslash and a literal quote; before any other character they
        // stay as they are.
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    // Doubled because the closing quote follows: a trailing single backslash would escape it and
    // run this argument into the next.
    text.append(backslashes * 2, L'\\');
    return text + L"\"";
}

}  // namespace

struct ChildProcess::Impl {
    HANDLE process = nullptr;
    HANDLE reads[3] = {nullptr, nullptr, nullptr};
    ~Impl() {
        for (HANDLE handle : reads)
            if (handle) CloseHandle(handle);
        // Closing the handle does not end the process, so ~ChildProcess has to kill it first.
        if (process) CloseHandle(process);
    }
};

std::unique_ptr<ChildProcess> ChildProcess::Start(std::vector<std::string> arguments, std::string& error) {
    std::unique_ptr<ChildProcess> child(new ChildProcess());
    child->m_impl.reset(new Impl());
    Impl& impl = *child->m_impl;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE writes[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < 3; ++i) {
        if (!CreatePipe(&impl.reads[i], &writes[i], &inherit, 0)) {
            error = "cannot create a pipe (error " + std::to_string(GetLastError()) + ")";
            for (int j = 0; j < i; ++j) CloseHandle(writes[j]);
            return nullptr;
        }
        // Only the child's ends are inherited, so the parent sees the end of
        // each stream when the child ends.
        SetHandleInformation(impl.reads[i], HANDLE_FLAG_INHERIT, 0);
    }
    wchar_t self[32768];
    const DWORD length = GetModuleFileNameW(nullptr, self, sizeof self / sizeof self[0]);
    std::wstring line = L"\"" + std::wstring(self, length) + L"\"";
    for (std::string& argument : arguments) {
        // An inherited handle has the same value in the child, so its decimal form is enough for
        // the child to use it.
        if (argument == kChannelPlaceholder)
            argument = std::to_string(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(writes[kReport])));
        line += L" " + Quoted(argument);
    }
    // Gives the child an empty standard input instead of the parent's. The handle must be
    // inheritable like the pipe ends.
    HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                               nullptr);
    STARTUPINFOW startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = writes[kStdout];
    startup.hStdError = writes[kStderr];
    PROCESS_INFORMATION info;
    std::memset(&info, 0, sizeof info);
    const BOOL started =
        CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
    // Saved before the CloseHandle calls, which may overwrite the last error.
    const DWORD reason = GetLastError();
    for (HANDLE handle : writes) CloseHandle(handle);
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    if (!started) {
        error = "cannot start a child process (error " + std::to_string(reason) + ")";
        return nullptr;
    }
    CloseHandle(info.hThread);
    impl.process = info.hProcess;
    return child;
}

long ChildProcess::Read(Stream stream, char* buffer, unsigned long size) {
    DWORD got = 0;
    // A pipe whose write ends are all closed makes ReadFile fail, so the normal end of a stream
    // arrives here as -1.
    if (!ReadFile(m_impl->reads[stream], buffer, size, &got, nullptr)) return -1;
    return static_cast<long>(got);
}

void ChildProcess::Kill() {
    DWORD code = 0;
    if (GetExitCodeProcess(m_impl->process, &code) && code == STILL_ACTIVE) TerminateProcess(m_impl->process, 1);
}

bool ChildProcess::Wait(int milliseconds, ChildEnd& end) {
    // Pass no negative time: -1 converts to INFINITE and would block until the child ends.
    if (WaitForSingleObject(m_impl->process, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0) return false;
    DWORD code = 0;
    GetExitCodeProcess(m_impl->process, &code);
    end.by_signal = false;
    end.code = code;
    return true;
}

std::string ChildEnd::Describe() const {
    char text[96];
    if (Crashed()) {
        const char* name = ExceptionName(code);
        // For an unnamed code the format without %s is chosen, and the surplus name argument is
        // ignored.
        std::snprintf(text, sizeof text, name ? "exception 0x%08lX, %s" : "exception 0x%08lX", code, name);
    } else {
        std::snprintf(text, sizeof text, "exit status %lu", code);
    }
    return text;
}

// NTSTATUS error codes (0xC...), as an unhandled exception leaves them; a
// breakpoint (0x80000003). Other large values are exit(-1) and the like.
bool ChildEnd::Crashed() const { return (code & 0xF0000000ul) == 0xC0000000ul || code == 0x80000003ul; }

bool ReportChannel::Open(const std::string& token) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(token.c_str(), &end, 10);
    if (token.empty() || *end) return false;
    m_handle = static_cast<intptr_t>(value);
    return true;
}

void ReportChannel::SendRaw(const char* text, unsigned long size) const {
    DWORD written = 0;
    WriteFile(reinterpret_cast<HANDLE>(m_handle), text, size, &written, nullptr);
}

void ReportChannel::MarkStreams() {
    std::fflush(nullptr);
    const std::string mark = std::string(kStreamMark) + "\n";
    for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        DWORD written = 0;
        WriteFile(GetStdHandle(which), mark.data(), static_cast<DWORD>(mark.size()), &written, nullptr);
    }
}

bool ReportChannel::Send(const std::string& line) const {
    const std::string text = line + "\n";
    DWORD written = 0;
    // A short write counts as failure too, since the parent would get a broken line.
    return WriteFile(reinterpret_cast<HANDLE>(m_handle), text.data(), static_cast<DWORD>(text.size()), &written,
                     nullptr) &&
           written == text.size();
}

#else  // POSIX

struct ChildProcess::Impl {
    pid_t pid = -1;
    int reads[3] = {-1, -1, -1};
    // waitpid reports a child's status only once, so the result is kept in end and later Wait
    // calls answer from it.
    bool reaped = false;
    ChildEnd end;
    ~Impl() {
        for (int fd : reads)
            if (fd >= 0) close(fd);
    }
};

namespace {

// The child's report channel, above the descriptors a module is likely to use.
constexpr int kChannelFd = 100;

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(std::vector<std::string> arguments, std::string& error) {
    std::unique_ptr<ChildProcess> child(new ChildProcess());
    child->m_impl.reset(new Impl());
    Impl& impl = *child->m_impl;
    int pipes[3][2];
    for (int i = 0; i < 3; ++i)
        if (pipe2(pipes[i], O_CLOEXEC) != 0) {
            error = std::string("cannot create a pipe: ") + std::strerror(errno);
            for (int j = 0; j < i; ++j) close(pipes[j][0]), close(pipes[j][1]);
            return nullptr;
        }
    for (std::string& argument : arguments)
        if (argument == kChannelPlaceholder) argument = std::to_string(kChannelFd);
    // Everything the child needs is made before fork: after it, only
    // async-signal-safe calls.
    std::vector<char*> argv;
    // The program's own file by name, not /proc/self/exe: under a tool such
    // as valgrind that link names the tool, and the name is what it follows.
    char own[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", own, sizeof own - 1);
    std::string self = length > 0 ? std::string(own, static_cast<size_t>(length)) : std::string("/proc/self/exe");
    // argv points into self and arguments, so neither may change between here and execv.
    argv.push_back(&self[0]);
    for (std::string& argument : arguments) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null_fd = open("/dev/null", O_RDONLY);
        if (null_fd >= 0) dup2(null_fd, 0);
        // The pipe descriptors are close-on-exec; the copies dup2 makes are not, so the child
        // program keeps just the copies at 100, 1 and 2.
        dup2(pipes[kReport][1], kChannelFd);
        dup2(pipes[kStdout][1], 1);
        dup2(pipes[kStderr][1], 2);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the atexit handlers and stdio buffers copied
        // from the parent, which exit would run and flush a second time. Start has still succeeded
        // for the parent, which sees a child ending with status 127.
        _exit(127);
    }
    for (int i = 0; i < 3; ++i) {
        close(pipes[i][1]);
        impl.reads[i] = pipes[i][0];
    }
    // The pid is still -1 here, so destroying child neither signals nor waits; it just closes the
    // read ends.
    if (pid < 0) {
        error = std::string("cannot start a child process: ") + std::strerror(errno);
        return nullptr;
    }
    impl.pid = pid;
    return child;
}

long ChildProcess::Read(Stream stream, char* buffer, unsigned long size) {
    for (;;) {
        const ssize_t got = read(m_impl->reads[stream], buffer, size);
        // A signal that interrupts the read is not the end of the stream, so the read is retried;
        // 0 means end of stream and -1 another error.
        if (got >= 0 || errno != EINTR) return static_cast<long>(got);
    }
}

void ChildProcess::Kill() {
    // Both tests matter: kill with pid -1 would signal every process this one may signal, and once
    // the child is reaped the system may give its pid to an unrelated process.
    if (m_impl->pid > 0 && !m_impl->reaped) kill(m_impl->pid, SIGKILL);
}

bool ChildProcess::Wait(int milliseconds, ChildEnd& end) {
    if (m_impl->pid <= 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // Polls every 5 ms because waitpid has no timeout. The status is checked before the deadline,
    // so Wait(0) still notices a child that has already ended.
    while (!m_impl->reaped) {
        int status = 0;
        const pid_t got = waitpid(m_impl->pid, &status, WNOHANG);
        if (got == m_impl->pid) {
            m_impl->reaped = true;
            m_impl->end.by_signal = WIFSIGNALED(status);
            m_impl->end.code = static_cast<unsigned long>(WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
            break;
        }
        if (got < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    end = m_impl->end;
    return true;
}

std::string ChildEnd::Describe() const {
    if (!by_signal) return "exit status " + std::to_string(code);
    switch (code) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGKILL: return "SIGKILL";
    case SIGTERM: return "SIGTERM";
    case SIGTRAP: return "SIGTRAP";
    case SIGSYS: return "SIGSYS";
    default: return "signal " + std::to_string(code);
    }
}

// A child ended by Kill counts as crashed here, because SIGKILL is a signal; on Windows Kill
// leaves exit status 1, which does not. A caller that kills the child must remember having done
// so.
bool ChildEnd::Crashed() const { return by_signal; }

bool ReportChannel::Open(const std::string& token) {
    char* end = nullptr;
    const long value = std::strtol(token.c_str(), &end, 10);
    // Rejects an empty token, trailing characters as in "100x", and a number that is not an open
    // descriptor, which F_GETFD reports by failing.
    if (token.empty() || *end || value < 0 || fcntl(static_cast<int>(value), F_GETFD) < 0) return false;
    // Not for programs the module might start.
    fcntl(static_cast<int>(value), F_SETFD, FD_CLOEXEC);
    m_handle = value;
    return true;
}

void ReportChannel::SendRaw(const char* text, unsigned long size) const {
    // write is async-signal-safe, so a signal handler may call this. A failure is dropped, as a
    // crashing process has no one else to tell.
    if (write(static_cast<int>(m_handle), text, size) < 0) return;
}

void ReportChannel::MarkStreams() {
    std::fflush(nullptr);
    const std::string mark = std::string(kStreamMark) + "\n";
    for (int fd : {1, 2})
        if (write(fd, mark.data(), mark.size()) < 0) continue;  // a stream the module closed has no mark
}

bool ReportChannel::Send(const std::string& line) const {
    const std::string text = line + "\n";
    return write(static_cast<int>(m_handle), text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

#endif

// The handles are the platform's Impl's to close.
ChildProcess::~ChildProcess() {
    if (!m_impl) return;
    // Kill and Wait use m_impl, so they must run before it is destroyed. On POSIX the wait also
    // reaps the child, which would otherwise remain a zombie; the five-second limit keeps the
    // destructor from blocking forever.
    Kill();
    ChildEnd end;
    Wait(5000, end);
}

}  // namespace ztvalidate

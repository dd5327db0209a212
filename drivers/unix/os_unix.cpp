/*************************************************************************/
/*  os_unix.cpp                                                          */
/*************************************************************************/
#include "drivers/unix/os_unix.h"

#include "core/error_macros.h"
#include "core/globals.h"
#include "core/os/main_loop.h"
#include "core/os/memory.h"
#include "core/os/memory_pool_dynamic_static.h"
#include "core/os/memory_pool_static_malloc.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "drivers/unix/ip_unix.h"
#include "drivers/unix/mutex_posix.h"
#include "drivers/unix/packet_peer_udp_posix.h"
#include "drivers/unix/semaphore_posix.h"
#include "drivers/unix/stream_peer_tcp_posix.h"
#include "drivers/unix/tcp_server_posix.h"
#include "drivers/unix/thread_posix.h"

#include <assert.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <vector>

static MemoryPoolStaticMalloc *mempool_static = nullptr;
static MemoryPoolDynamicStatic *mempool_dynamic = nullptr;

static uint64_t _wall_usec() {
	struct timeval tv;
	gettimeofday(&tv, nullptr);
	return (uint64_t)tv.tv_sec * 1000000 + tv.tv_usec;
}

// ---- drivers and life cycle ----

int OS_Unix::get_video_driver_count() const { return 0; }
const char *OS_Unix::get_video_driver_name(int p_driver) const { return ""; }
OS::VideoMode OS_Unix::get_default_video_mode() const { return VideoMode(); }
int OS_Unix::get_audio_driver_count() const { return 1; }
const char *OS_Unix::get_audio_driver_name(int p_driver) const { return "dummy"; }
Error OS_Unix::unix_initialize_audio(int p_audio_driver) { return OK; }

void OS_Unix::initialize_core() {
	// A write into a pipe or socket whose reader has gone (a sound device's
	// pipe, the standard output of a game piped into a reader that ended)
	// fails with EPIPE instead of ending the game, and the writer reports
	// it. The whole process, before any thread starts; the programs
	// execute starts get the default back.
	struct sigaction ignore;
	memset(&ignore, 0, sizeof(ignore));
	ignore.sa_handler = SIG_IGN;
	sigemptyset(&ignore.sa_mask);
	sigaction(SIGPIPE, &ignore, nullptr);

	// Threads, semaphores and mutexes.
	ThreadPosix::make_default();
	SemaphorePosix::make_default();
	MutexPosix::make_default();

	// Files and directories, for all three access types.
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_RESOURCES);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_USERDATA);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_RESOURCES);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_USERDATA);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_FILESYSTEM);

	// Sockets and the host resolver.
	TCPServerPosix::make_default();
	StreamPeerTCPPosix::make_default();
	PacketPeerUDPPosix::make_default();
	IP_Unix::make_default();

	// The static pool comes from the system allocator because the engine
	// allocator takes its memory from it; the dynamic pool keeps its blocks
	// there, so it comes right after it and goes right before it.
	if (!mempool_static)
		mempool_static = new MemoryPoolStaticMalloc;
	if (!mempool_dynamic)
		mempool_dynamic = memnew(MemoryPoolDynamicStatic);

	ticks_start = 0;
	ticks_start = get_ticks_usec();
}

void OS_Unix::finalize_core() {
	// An explanation left pending on this thread goes with the core.
	if (mempool_static)
		clear_last_error();
	if (mempool_dynamic)
		memdelete(mempool_dynamic);
	mempool_dynamic = nullptr;
	delete mempool_static;
	mempool_static = nullptr;
}

void OS_Unix::initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) {}

void OS_Unix::set_main_loop(MainLoop *p_main_loop) {
	main_loop = p_main_loop;
}

void OS_Unix::delete_main_loop() {
	if (main_loop)
		memdelete(main_loop);
	main_loop = nullptr;
}

void OS_Unix::finalize() {
	delete_main_loop();
}

// ---- printing and standard input ----

void OS_Unix::print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type) {
	const char *text = (p_rationale && p_rationale[0]) ? p_rationale : p_code;
	if (!is_stdout_terminal()) {
		print("ERROR: %s: %s\n", p_function, text);
		print("   At: %s:%i.\n", p_file, p_line);
		return;
	}
	print("\E[1;31;40mERROR: %s: \E[1;37;40m%s\n", p_function, text);
	print("\E[0;31;40m   At: %s:%i.\E[0;0;37m\n", p_file, p_line);
}

bool OS_Unix::is_stdout_terminal() const {
	return isatty(STDOUT_FILENO) == 1;
}

void OS_Unix::vprint(const char *p_format, va_list p_list, bool p_stderr) {
	FILE *out = p_stderr ? stderr : stdout;
	vfprintf(out, p_format, p_list);
	fflush(out);
}

void OS_Unix::alert(const String &p_alert, const String &p_title) {
	fprintf(stderr, "ERROR: %s\n", p_alert.utf8().get_data());
}

String OS_Unix::get_stdin_string(bool p_block) {
	if (p_block) {
		// Read byte by byte so nothing past the line is taken from the
		// descriptor (the non-blocking form reads the same descriptor).
		char buf[1024];
		int len = 0;
		while (len < 1023) {
			char c;
			ssize_t r = read(STDIN_FILENO, &c, 1);
			if (r < 0 && errno == EINTR)
				continue;
			if (r <= 0)
				break;
			buf[len++] = c;
			if (c == '\n')
				break;
		}
		buf[len] = 0;
		String ret = stdin_buf + String(buf);
		stdin_buf = "";
		return ret;
	}

	// Take whatever is there without waiting, then hand out a completed line.
	while (true) {
		struct pollfd pfd = { STDIN_FILENO, POLLIN, 0 };
		if (poll(&pfd, 1, 0) <= 0 || !(pfd.revents & POLLIN))
			break;
		char c;
		if (read(STDIN_FILENO, &c, 1) != 1)
			break;
		char s[2] = { c, 0 };
		stdin_buf += String(s);
		if (c == '\n')
			break;
	}
	int nl = stdin_buf.find("\n");
	if (nl < 0)
		return "";
	String ret = stdin_buf.left(nl + 1);
	stdin_buf = stdin_buf.substr(nl + 1, stdin_buf.length() - nl - 1);
	return ret;
}

// ---- window (none at this layer) ----

Point2 OS_Unix::get_mouse_pos() const { return Point2(); }
int OS_Unix::get_mouse_button_state() const { return 0; }
void OS_Unix::set_window_title(const String &p_title) {}
void OS_Unix::set_video_mode(const VideoMode &p_video_mode, int p_screen) {}
OS::VideoMode OS_Unix::get_video_mode(int p_screen) const { return VideoMode(); }
void OS_Unix::get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen) const {}
Size2 OS_Unix::get_window_size() const { return Size2(); }
MainLoop *OS_Unix::get_main_loop() const { return main_loop; }
bool OS_Unix::can_draw() const { return false; }
void OS_Unix::set_cursor_shape(CursorShape p_shape) {}

// ---- processes ----

String OS_Unix::get_executable_path() const {
	char buf[256];
	ssize_t len = readlink("/proc/self/exe", buf, sizeof(buf));
	// A path that fills the buffer may have been cut: not trusted.
	String path;
	if (len > 0 && len < (ssize_t)sizeof(buf))
		path = String::utf8(buf, (int)len);
	if (path.empty()) {
		WARN_PRINT("Couldn't get executable path from /proc/self/exe, using argv[0]");
		return OS::get_executable_path();
	}
	return path;
}

// The exit code of a wait status; a child ended by a signal counts as the
// shells do (128 + signal), so it is never mistaken for success.
static int _exit_code_of(int p_status) {
	if (WIFEXITED(p_status))
		return WEXITSTATUS(p_status);
	if (WIFSIGNALED(p_status))
		return 128 + WTERMSIG(p_status);
	return 0;
}

static pid_t _wait_child(pid_t p_pid, int *r_status) {
	pid_t r;
	do {
		r = waitpid(p_pid, r_status, 0);
	} while (r == -1 && errno == EINTR);
	return r;
}

Error OS_Unix::execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, ProcessID *r_child_id, String *r_pipe, int *r_exitcode) {
	// The argument vector is built before the fork: a child of a threaded
	// process may only make async-signal-safe calls, so it must not allocate.
	std::vector<CharString> words;
	words.push_back(p_path.utf8());
	for (const List<String>::Element *E = p_arguments.front(); E; E = E->next())
		words.push_back(E->get().utf8());
	std::vector<char *> argv;
	for (CharString &w : words)
		argv.push_back(const_cast<char *>(w.get_data()));
	argv.push_back(nullptr);

	const bool piped = p_blocking && r_pipe;
	int pipe_fd[2] = { -1, -1 };
	if (piped) {
		// The output is read through a pipe from the program itself, never
		// through a shell command line, so no argument can change what runs.
		ERR_FAIL_COND_V(pipe2(pipe_fd, O_CLOEXEC) != 0, ERR_CANT_OPEN);
	}

	// Made before the fork, like the words.
	struct sigaction pipe_default;
	memset(&pipe_default, 0, sizeof(pipe_default));
	pipe_default.sa_handler = SIG_DFL;
	sigemptyset(&pipe_default.sa_mask);

	pid_t pid = fork();
	if (pid < 0) {
		if (piped) {
			close(pipe_fd[0]);
			close(pipe_fd[1]);
		}
		ERR_FAIL_COND_V(pid < 0, piped ? ERR_CANT_OPEN : ERR_CANT_FORK);
	}

	if (pid == 0) {
		// The ignored SIGPIPE of initialize_core would outlive the exec: the
		// program gets the default it expects.
		sigaction(SIGPIPE, &pipe_default, nullptr);
		if (piped) {
			dup2(pipe_fd[1], STDOUT_FILENO);
			int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
			if (null_fd >= 0)
				dup2(null_fd, STDERR_FILENO);
			// A bare name is looked up on the search path, as a shell would.
			execvp(argv[0], argv.data());
		} else {
			execv(argv[0], argv.data());
		}
		// Only async-signal-safe calls from here on.
		static const char head[] = "**ERROR** OS_Unix::execute - Could not create child process while executing: ";
		ssize_t ignored = write(STDERR_FILENO, head, sizeof(head) - 1);
		ignored = write(STDERR_FILENO, argv[0], strlen(argv[0]));
		ignored = write(STDERR_FILENO, "\n", 1);
		(void)ignored;
		// 127, as shells answer for a program they cannot run; an abort
		// here would read as exit code 0 to the parent.
		_exit(127);
	}

	if (piped) {
		close(pipe_fd[1]);
		char buf[65535];
		while (true) {
			ssize_t r = read(pipe_fd[0], buf, sizeof(buf) - 1);
			if (r < 0 && errno == EINTR)
				continue;
			if (r <= 0)
				break;
			buf[r] = 0;
			(*r_pipe) += buf;
		}
		close(pipe_fd[0]);
		int status = 0;
		_wait_child(pid, &status);
		if (r_exitcode)
			*r_exitcode = _exit_code_of(status);
		return OK;
	}

	if (p_blocking) {
		int status = 0;
		pid_t waited = _wait_child(pid, &status);
		if (r_exitcode)
			*r_exitcode = _exit_code_of(status);
		print("returned: %i, waiting for: %i\n", (int)waited, (int)pid);
	} else {
		if (r_child_id)
			*r_child_id = pid;
	}
	return OK;
}

Error OS_Unix::kill(const ProcessID &p_pid) {
	// 0 and negative IDs name process groups (-1: every process the user
	// may signal), and larger values do not fit a pid_t: never sent.
	if (p_pid <= 0 || p_pid > INT_MAX)
		return ERR_INVALID_PARAMETER;
	if (::kill((pid_t)p_pid, SIGKILL) != 0)
		return ERR_INVALID_PARAMETER;
	int status;
	_wait_child((pid_t)p_pid, &status);
	return OK;
}

int OS_Unix::get_process_ID() const {
	return getpid();
}

Error OS_Unix::set_cwd(const String &p_cwd) {
	if (chdir(p_cwd.utf8().get_data()) != 0)
		return ERR_CANT_OPEN;
	return OK;
}

bool OS_Unix::has_environment(const String &p_var) const {
	return getenv(p_var.utf8().get_data()) != nullptr;
}

String OS_Unix::get_environment(const String &p_var) const {
	const char *v = getenv(p_var.utf8().get_data());
	return v ? String(v) : String();
}

String OS_Unix::get_name() {
	return "Unix";
}

// ---- time ----

OS::Date OS_Unix::get_date() const {
	time_t t = time(nullptr);
	struct tm lt;
	localtime_r(&t, &lt);
	Date ret;
	ret.year = 1900 + lt.tm_year;
	ret.month = (Month)lt.tm_mon;
	ret.day = lt.tm_mday;
	ret.weekday = (Weekday)lt.tm_wday;
	ret.dst = lt.tm_isdst > 0;
	return ret;
}

OS::Time OS_Unix::get_time() const {
	time_t t = time(nullptr);
	struct tm lt;
	localtime_r(&t, &lt);
	Time ret;
	ret.hour = lt.tm_hour;
	ret.min = lt.tm_min;
	ret.sec = lt.tm_sec;
	return ret;
}

uint64_t OS_Unix::get_unix_time() const {
	return (uint64_t)time(nullptr);
}

uint64_t OS_Unix::get_ticks_usec() const {
	return _wall_usec() - ticks_start;
}

void OS_Unix::delay_usec(uint32_t p_usec) const {
	// nanosleep resumes after a signal with the time left, so the whole
	// delay is always slept.
	struct timespec req = { (time_t)(p_usec / 1000000), (long)((p_usec % 1000000) * 1000) };
	while (nanosleep(&req, &req) == -1 && errno == EINTR) {
	}
}

// ---- paths, locale, miscellany ----

String OS_Unix::get_locale() const {
	if (!has_environment("LANG"))
		return "en";
	String locale = get_environment("LANG");
	int dot = locale.find(".");
	if (dot >= 0)
		locale = locale.left(dot);
	// "C" and "POSIX" (and an empty LANG) name no language, only the
	// system's plain default, which speaks English: a translation code
	// rather than a locale the translation server would refuse.
	if (locale == "" || locale == "C" || locale == "POSIX")
		return "en";
	return locale;
}

String OS_Unix::get_data_dir() const {
	Globals *g = Globals::get_singleton();
	String name = g ? String(g->get("application/name")) : String();
	if (name == "" || !has_environment("HOME"))
		return get_resource_dir();
	// The name is one folder's: a path in it would put "user://" anywhere
	// at all (the home's parent for ".", any folder for "../../x").
	if (name == "." || name == ".." || name.find("/") != -1 || name.find("\\") != -1) {
		ERR_PRINT("\"application/name\" cannot be a folder's name (it holds a '/' or is '.' or '..'): \"user://\" is the project's own folder.");
		return get_resource_dir();
	}
	String home = get_environment("HOME");
	bool shared = g->get("application/use_shared_user_dir");
	if (shared)
		return home + "/.varlo/app_userdata/" + name;
	return home + "/." + name;
}

void OS_Unix::debug_break() {
	assert(false);
	abort();
}

int OS_Unix::get_processor_count() const {
	return (int)sysconf(_SC_NPROCESSORS_CONF);
}

OS_Unix::OS_Unix() :
		ticks_start(_wall_usec()),
		main_loop(nullptr) {
}

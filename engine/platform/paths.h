// Where the engine reads data files and writes its own files (INI, log).
// The calls marked "portable" are paths.cpp's; those marked "platform" are
// implemented by each platform's files (platform_posix.cpp with
// platform_linux.cpp or platform_web.cpp; platform_windows.cpp).
#pragma once

#include <string>

namespace zorva::paths {

// Portable: "Info\\resources.txt" -> "Info/resources.txt".
std::string FromGamePath(const std::string& name);
// Platform: "/..." on Linux and the web; a leading slash or a drive ("C:\\") on Windows.
bool IsAbsolute(const std::string& path);
// Portable: a + "/" + b without doubled slashes; b absolute is returned as is.
std::string Join(const std::string& a, const std::string& b);
// Portable.
std::string DirName(const std::string& path);
// Portable: the path with "." and "dir/.." taken out and slashes not doubled, without
// looking at the file system: "/usr/games/../share" -> "/usr/share".
std::string LexicallyNormal(const std::string& path);

// Platform: the directory of the running executable (/proc/self/exe on Linux,
// GetModuleFileNameW on Windows; the data package's folder /zorva on the
// web), or "." when unknown.
std::string ExecutableDir();
// Portable: the data directory for an executable directory: the directory itself when
// it holds Info/resources.txt, else <exe dir>/../share/zorva or
// <exe dir>/../share/games/zorva (lexically normalised) when that does (an
// installed prefix, the Debian package), else the executable's directory.
std::string DataDirFor(const std::string& exeDir);
// Platform: where the user's own files go when the executable's directory is not
// writable: $XDG_DATA_HOME/zorva, or $HOME/.local/share/zorva, on Linux (empty
// when neither variable is set); the roaming application data's ZORVA on
// Windows; the folder kept in the browser's storage, /zorva-user, on the web.
std::string UserDataDir();

// Portable: where the engine's own files go: under `preferred` when it can be written,
// else under `fallback`; both empty means nowhere.
struct WriteDirs {
  std::string preferred, fallback;
};
// A copy whose data is its executable's own directory (unpacked anywhere,
// the build tree) writes beside itself, else in userDir. An installed game
// (its data elsewhere, under share/) writes in userDir only, whoever runs it,
// so it never writes into its installed files.
WriteDirs WriteDirsFor(const std::string& exeDir, const std::string& dataDir, const std::string& userDir);

// Platform: true when a file can be created in dir (creating dir and its parents if
// needed). Really creates and removes a probe file, since permission bits
// alone do not tell (root ignores them on writable mounts). On the web only
// the user's folder counts: the rest of the page's files vanish at a reload.
bool DirectoryWritable(const std::string& dir);
// Portable: creates dir and its parents; true when it exists afterwards.
bool MakeDirs(const std::string& dir);

// Portable: the path of a file the engine writes: rel (a game path) under preferredDir
// when its directory there is writable, else under fallbackDir (when not
// empty), keeping the relative sub-path; empty when both are (nowhere to
// write). Absolute names are used as given. Directories are created as
// needed.
std::string WritePath(const std::string& name, const std::string& preferredDir,
                      const std::string& fallbackDir);

}  // namespace zorva::paths

#pragma once
// Where the program keeps its text files and finds its manual. It runs in one of two ways:
//   portable:  the executable's folder holds "Type.ini" and may be written (the build folder, an
//              unpacked archive): the text files and the manual lie beside the executable;
//   installed: otherwise (a package in /usr/bin, a folder the user cannot write): the text files
//              live in the user's folder $XDG_CONFIG_HOME/tesmar/ (~/.config/tesmar/; on Windows
//              %APPDATA%\tesmar\), which the installed starting files keep up to date (see
//              CopyStartingFiles), and the manual lies in the installed documentation folder.
#include <functional>
#include <string>

struct RunPlaces {
  bool portable = true;
  std::string filesDir;     // the text files, ending in "/"
  std::string manualDir;    // the folder of help.pdf, ending in "/"
  std::string defaultsDir;  // installed mode: the starting files, ending in "/"; else empty
  // Installed mode: the record of the starting files copied into filesDir, "starting-files" in
  // the user's state folder; empty when there is none (portable, or no home folder).
  std::string startingRecord;
};

// What the choice looks at; the tests give their own.
struct RunEnvironment {
  std::string exeDir;         // the executable's folder, ending in "/"
  std::string configHome;     // $XDG_CONFIG_HOME (%APPDATA%) as set, empty when unset
  std::string home;           // the user's home folder
  // Whether the program may create and replace files in a folder.
  std::function<bool(const std::string& dir)> writable;
  std::string stateHome;      // $XDG_STATE_HOME (%LOCALAPPDATA%) as set, empty when unset
};

// The environment of this process.
RunEnvironment CurrentRunEnvironment();

// True when this process may create and replace files in the folder. On Windows, whose access
// rights the C library does not read, a file is created there and removed again to find out.
bool FolderWritable(const std::string& dir);
// True when path names a regular file (a link is followed).
bool IsRegularFile(const std::string& path);

RunPlaces ChooseRunPlaces(const RunEnvironment& env);

// Chooses for this process and, when installed, brings the starting files in the user's folder
// up to date (CopyStartingFiles).
RunPlaces SetUpRunPlaces();

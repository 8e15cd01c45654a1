#pragma once

// The game's text files as the game writes them, for byte comparisons in the harness tests:
// UTF-16 with a byte-order mark and CR LF line ends, the settings file and the profiles file.

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace TestSupport {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// FF FE, then each character of the ASCII text as two bytes; "\n" becomes CR LF.
inline std::string Utf16(const std::string& text) {
  std::string b = "\xFF\xFE";
  for (char c : text) {
    if (c == '\n') b += std::string("\r\0", 2);
    b += c;
    b += '\0';
  }
  return b;
}

struct ConfigValues {
  int width = 640, height = 400;
  bool fullScreen = false;
  int gfxProfile = 1;
  bool shadows = false, blur = false, smoothCam = true, hwdCursor = false;
  const char* music = "1.000";
  const char* sound = "0.500";
};

// "Config.dat" with all thirteen keys, as the game writes it.
inline std::string Config(const ConfigValues& v) {
  auto b = [](bool on) { return on ? "1" : "0"; };
  return Utf16("ScreenWidth = " + std::to_string(v.width) + "\nScreenHeight = " + std::to_string(v.height) +
               "\nFullscreen = " + b(v.fullScreen) + "\nAspect = 1.600\nViewDistance = 400.000\nGfxProfile = " +
               std::to_string(v.gfxProfile) + "\nShadows = " + b(v.shadows) + "\nBlur = " + b(v.blur) +
               "\nAA = 0\nSmoothCam = " + b(v.smoothCam) + "\nHwdCursor = " + b(v.hwdCursor) +
               "\nMusicVolume = " + v.music + "\nSoundVolume = " + v.sound + "\n");
}

// "Profiles.dat" for the names (save files named after them) and the active index.
inline std::string ProfilesFile(int active, const std::vector<std::string>& names) {
  std::string t = "ActiveProfile = " + std::to_string(active) + "\n\n";
  for (const std::string& n : names)
    t += "ProfileName = \"" + n + "\"\nProfileSaveFile = \"" + n + ".sav\"\nProfileSaveFileCopy = \"" + n +
         "_copy.sav\"\n\n";
  return Utf16(t);
}

}  // namespace TestSupport

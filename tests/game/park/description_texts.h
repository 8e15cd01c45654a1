// The park loader's description files as the tests (and the fuzz seeds) write them.
#pragma once

#include <string>

namespace park_test {

// Five areas; area 0 has "extra" spliced into its entry.
inline std::string AreaEntry(int i, const std::string& extra = "") {
  // The number goes into the name, the center's x and the level's task, so a test can tell from a
  // loaded value which area it came from.
  const std::string n = std::to_string(i);
  // "extra" stands before the entry's own level, animal, plant and prices, so a damaged element
  // passed in it comes earlier in the text than the sound ones. Maintenance grows with the area:
  // area 2 gets 10 * (2 + 1) = 30.
  return "<area name=\"Area" + n + "\"><center x=\"" + n + "\" y=\"2\" z=\"3\" yaw=\"0.5\" pitch=\"-1\"/>" + extra +
         "<level><from task=\"" + n + "\" price=\"100\" maintenance=\"" + std::to_string(10 * (i + 1)) + "\"/>"
         "<sector type=\"0\"><grid><p a=\"1\" b=\"2\" c=\"3\"/></grid></sector>"
         "<base><mesh path=\"Obj/Hut.mesh\"><position x=\"100\" y=\"0\" z=\"50\"/><rotation x=\"0\" y=\"0\" z=\"0\"/>"
         "<scale x=\"1\" y=\"1\" z=\"1\"/></mesh></base>"
         "<sector type=\"1\"><grid><p a=\"1\" b=\"2\" c=\"3\"/><q a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\"/>"
         "<r a=\"5\" b=\"6\" c=\"7\" d=\"-1\" e=\"1\" f=\"1\" g=\"-1\"/></grid></sector></level>"
         "<animal><mesh path=\"Anim/Animals/Lion\" speed=\"2\"><anim file=\"Anim/Animals/Lion.anim\" from=\"1.5\"/>"
         "<position x=\"5\" y=\"0\" z=\"5\"/><rotation x=\"0\" y=\"1\" z=\"0\"/>"
         "<anim/></mesh></animal>"
         "<plant states=\"3.9\"><s id=\"0\"><time min=\"4\" max=\"6\"/><stage><mesh path=\"Obj/Hut.mesh\"/></stage>"
         "<stage/></s><s id=\"1\"/><s id=\"2\"/><extra id=\"9\"/></plant>"
         "<prices><plant cash=\"30\"/><water cash=\"5\"/><other cash=\"1\"/></prices>"
         "<harbour x=\"1\" y=\"2\" z=\"3\" ry=\"1\"/><well x=\"4\" col_lty=\"0.5\"/>"
         "<assistant><mesh path=\"Anim/People/Helper\"><position x=\"7\" y=\"0\" z=\"8\"/>"
         "<rotation x=\"0\" y=\"1\" z=\"0\"/><scale x=\"1\" y=\"1\" z=\"1\"/></mesh><celldisp a=\"1\" b=\"0\" c=\"2\"/>"
         "</assistant></area>";
}

// Fewer than five areas gives a park the loader refuses.
inline std::string WorldFile(int areas = 5, const std::string& area0 = "") {
  // Man and woman name the same model on purpose: two entries are still expected in the list of
  // human models.
  std::string t = "<info/><data><ground><mesh path=\"Obj/Ground.mesh\"><position x=\"1\" y=\"2\" z=\"3\"/>"
                  "<rotation x=\"0\" y=\"0\" z=\"0\"/><scale x=\"2\" y=\"2\" z=\"2\"/></mesh><rock/></ground>"
                  "<human><man path=\"Anim/People/Man\"/><woman path=\"Anim/People/Man\"/></human>";
  for (int i = 0; i < areas; i++) t += AreaEntry(i, i == 0 ? area0 : "");
  return t + "</data>";
}

// The zoom of 3.6 is fractional so that rounding (to 4) differs from cutting off (to 3).
constexpr const char* CAMERA_FILE =
    "<Camera><mode><position x=\"-4\" y=\"40\" z=\"-354\"/><angle yaw=\"0.034\" pitch=\"-1.091\" roll=\"0\" dst=\"60\"/>"
    "<scroll speed=\"20\" time=\"500\"/><border x=\"0.05\" y=\"0.05\"/>"
    "<bound left=\"-100\" top=\"-200\" right=\"100\" bottom=\"-400\"/><zoom x=\"3.6\" step=\"5\"/></mode><other/></Camera>";

// Four points then the terminator, per animal file.
constexpr const char* PATH_FILE = "1 0 1 2 0 2 3 0 3 4 0 4 0 0 0";
// Four numbers a point: x, y, z and a stop number, 0 for no stop. Three zero coordinates end the
// route.
constexpr const char* BOAT_FILE = "1 0 1 0  2 0 2 0  3 0 3 2  4 0 4 0  5 0 5 5  0 0 0 0";
// EarnCash opens a record, whatever its case and with or without "=". The second record repeats
// Time, and the later value wins.
constexpr const char* TASKS_FILE =
    "EarnCash 5000 Time 600000 Task 0 TaskStr \"Feed them\" AvailableArea 0 AvailableArea 1\n"
    "earncash = 100 Time 1000 Time 2000\n";
// TouristNextTime opens a record, so this makes two. The digit ending a key counts from 1:
// AnimalHungryTime2 is the second of its group.
constexpr const char* SETTINGS_FILE =
    "TouristNextTime 1000 AnimalHungryTime2 30000 PlantStateTime3 8000 TicketPrice 20\n"
    "TouristNextTime 2000\n";

}  // namespace park_test

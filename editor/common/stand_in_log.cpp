/*
 * Appends one text line per call to the shared StandInCalls list, in call order, with any argument
 * after a space.
 */
#include "editor/common/stand_in_log.h"

#include "platform/os/utf.h"

namespace OE {
namespace Edit {

void StandInCall(const char* what) { StandInCalls.push_back(what); }

void StandInCall(const char* what, const Str& arg) {
  // A null string is logged as an empty argument, leaving the space.
  StandInCalls.push_back(std::string(what) + ' ' + OS::Utf16ToUtf8(arg.data ? arg.data : u""));
}

void StandInCall(const char* what, Int arg) { StandInCalls.push_back(std::string(what) + ' ' + std::to_string(arg)); }

}  // namespace Edit
}  // namespace OE

// Calculator text, with two variables, and the data-member readings of text.
#include "engine/core/data_member.h"
#include "engine/math/calc.h"
#include "engine/math/calc_value.h"
#include "fuzz/support/target.h"

// Evaluates the input as an expression that may use x = 2.5 and i = 7, converts the same text to
// an integer, then has each listed data type parse it into one shared record and format it back.
// Results are not compared with expected values.
FUZZ_TARGET(data, size) {
  OE::Str text = OEFuzz::Text(data, size);
  OE::CalcVar vars[2];
  vars[0].name = "x";
  vars[0].value.type = OE::CalcValue::REAL;
  vars[0].value.r = 2.5;
  vars[1].name = "i";
  vars[1].value.type = OE::CalcValue::INT;
  vars[1].value.i = 7;
  OE::CalcValue result;
  OE::Calc(result, text, vars, 2);
  OE::CalcToInt(text);

  alignas(16) OE::Byte record[64] = {};
  // Pairs of data type and size in bytes; the largest, 32, fits the 64-byte record.
  static const OE::UInt kinds[][2] = {{OE::DATA_BOOL, 1},  {OE::DATA_INT, 4},   {OE::DATA_UINT, 8},
                                      {OE::DATA_REAL, 8},  {OE::DATA_HEX, 4},   {OE::DATA_VEC, 12},
                                      {OE::DATA_VEC4, 32}, {OE::DATA_VECI, 12}, {OE::DATA_COLOR, 4},
                                      {OE::DATA_CHAR, 32}, {OE::DATA_CHAR8, 16}, {OE::DATA_VECB4, 16}};
  for (auto& k : kinds) {
    OE::DataMember m(k[0], 0, k[1]);
    m.fromText(record, text.data);
    m.asText(record);
  }
}

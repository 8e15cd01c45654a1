// Text files in their three encodings (told by the byte order prefix): lines, words,
// tokens, numbers and levels.
#include "engine/core/text_file.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  OE::TextFile tf;
  if (!tf.openRead(OEFuzz::TempFile(data, size, "txt"))) return;
  for (int i = 0; i < 100000 && !tf.atEnd(); i++) {
    switch (i % 9) {
      case 0: tf.getLine(); break;
      case 1: tf.getWord(); break;
      case 2: tf.getToken(); break;
      case 3: tf.getQuoted(); break;
      case 4: tf.getVec4(); break;
      case 5: tf.getInt(); break;
      case 6: tf.enterLevel(); break;
      case 7: tf.nextWord(); break;
      case 8: tf.skipLevel(); break;
    }
  }
}

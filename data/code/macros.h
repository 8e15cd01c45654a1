// The macros defined before the first line of every source.
#define DEBUG 0
#define WINDOWS 0
#define LINUX 1
#define MAX_PLAYERS 8
#define ELMS(array) (sizeof(array)/sizeof(array[0]))

// The program entry.
#include "Classes.h"

int main(int, char**) {
  return 0;
}

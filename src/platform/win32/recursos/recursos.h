#pragma once

// Resource ids shared by zelvik.rc and the code that loads them.

#define ZELVIK_ICONE 1 // the lowest id: the icon Explorer and shortcuts show

#include "printing/print_fonts.h"

PrintFontSpec g_printTitleFont{55, 900, "굴림"};
PrintFontSpec g_printBodyFont{24, 400, "굴림"};

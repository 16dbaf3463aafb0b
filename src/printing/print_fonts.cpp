/*
 * Defines the title and body fonts that system-printer documents select.
 */
#include "printing/print_fonts.h"

PrintFontStyle g_printTitleFont{55, 900, "굴림"};
PrintFontStyle g_printBodyFont{24, 400, "굴림"};

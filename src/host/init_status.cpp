/*
 * Defines the status word shared across the program; it starts at 0.
 */
#include "host/init_status.h"

std::uint16_t InitStatus = 0;

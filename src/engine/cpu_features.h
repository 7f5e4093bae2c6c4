// What the CPU offers and the operating system supports, for the kernels
// chosen at run time: an instruction set counts only when the OS also saves
// its registers across context switches (XCR0, read by XGETBV).
#pragma once

bool cpuHasAvx2();
// AVX-512 Foundation, with the opmask and all 32 zmm registers enabled.
bool cpuHasAvx512f();

/* Between the helper module's frame and its models. */
#pragma once

#include "kmod/kernel/kernel.h"

#ifdef __cplusplus
extern "C" {
#endif

int chips_start(void);
void chips_stop(void);
uint32_t chips_read(uint32_t address);
void chips_write(uint32_t address, uint32_t value);

void chips_raise_irq(void);

#ifdef __cplusplus
}
#endif

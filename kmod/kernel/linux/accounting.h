/* Counts the blocks and packets that the module's logic holds, so that an unload can tell of a leak. */
#pragma once

#include <linux/atomic.h>
#include <linux/bug.h>

extern atomic_long_t gwk_objects_held;

static inline void gwk_count_taken(void) { atomic_long_inc(&gwk_objects_held); }
static inline void gwk_count_given(void) { atomic_long_dec(&gwk_objects_held); }

static inline void gwk_warn_of_leaks(void) {
    const long held = atomic_long_read(&gwk_objects_held);

    WARN(held != 0, KBUILD_MODNAME ": %ld objects not freed\n", held);
}

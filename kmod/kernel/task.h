/* Another thread of the calling process, for the process trace. */
#pragma once

#include "kmod/kernel/kernel.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { GWK_REGISTER_FP = 11, GWK_REGISTER_IP, GWK_REGISTER_SP, GWK_REGISTER_LR, GWK_REGISTER_PC, GWK_REGISTER_COUNT };

/* The user registers go by the board's names, r0 to r15. Another processor maps its own onto them. */
struct gwk_task_state {
    char name[16]; /* terminated */
    uintptr_t registers[GWK_REGISTER_COUNT];
};

/*
 * As the thread last entered the kernel. False when the caller's namespace has no thread with that id, or when the
 * thread has another address space than the caller.
 */
bool gwk_task_snapshot(int id, struct gwk_task_state* state) GWK_CHECK_RESULT;

/* How far a program counter that an instruction stores lies beyond that instruction; 0 on other processors. */
uint32_t gwk_stored_pc_offset(void);

/* A word from anywhere in the caller's address space. Sleeps. False when it cannot be read. */
bool gwk_peek_user(uintptr_t address, uint32_t* word) GWK_CHECK_RESULT;

#ifdef __cplusplus
}
#endif

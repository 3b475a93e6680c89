#include <linux/ptrace.h>
#include <linux/sched/task.h>
#include <linux/sched/task_stack.h>
#include <linux/uaccess.h>

#include "kmod/kernel/task.h"

#ifdef CONFIG_ARM

static void get_user_regs(uintptr_t* to, const struct pt_regs* from) {
    memcpy(to, from->uregs, GWK_REGISTER_COUNT * sizeof(*to));
}

uint32_t gwk_stored_pc_offset(void) {
    uint32_t stored, next;

    /* The second instruction reads its own address plus 8, which is the first one's plus 12. */
    asm volatile("str pc, [sp, #-4]!\n\tmov %1, pc\n\tldr %0, [sp], #4" : "=r"(stored), "=r"(next));
    return stored - (next - 12);
}

#else

static void get_user_regs(uintptr_t* to, const struct pt_regs* from) {
    const uintptr_t registers[GWK_REGISTER_COUNT] = {
        from->ax,  from->bx,  from->cx,  from->dx, from->si,  from->di, from->r8,  from->r9,
        from->r10, from->r11, from->r12, from->bp, from->r13, from->sp, from->r14, from->ip,
    };

    memcpy(to, registers, sizeof(registers));
}

uint32_t gwk_stored_pc_offset(void) { return 0; }

#endif

bool gwk_task_snapshot(int id, struct gwk_task_state* state) {
    struct task_struct* task;
    bool ours = false;

    rcu_read_lock();
    task = pid_task(find_vpid(id), PIDTYPE_PID);
    if (task) {
        /* While it has an address space and its lock is held, it cannot lose its stack. */
        task_lock(task);
        ours = task->mm && task->mm == current->mm;
        if (ours) {
            strscpy(state->name, task->comm, sizeof(state->name));
            get_user_regs(state->registers, task_pt_regs(task));
        }
        task_unlock(task);
    }
    rcu_read_unlock();
    return ours;
}

bool gwk_peek_user(uintptr_t address, uint32_t* word) { return gwk_copy_from_user(word, address, sizeof(*word)); }

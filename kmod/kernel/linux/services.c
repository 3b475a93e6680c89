/* Log, memory, locks, time and scheduling. */
#include <linux/delay.h>
#include <linux/kthread.h>
#include <linux/random.h>
#include <linux/semaphore.h>
#include <linux/slab.h>
#include <linux/timekeeping.h>
#include <linux/timer.h>
#include <linux/uaccess.h>

#include "kmod/kernel/kernel.h"
#include "kmod/kernel/linux/accounting.h"
#include "kmod/kernel/linux/packet_lock.h"

atomic_long_t gwk_objects_held;

void gwk_printk(const char* format, ...) {
    va_list arguments;

    va_start(arguments, format);
    vprintk(format, arguments);
    va_end(arguments);
}

size_t gwk_vsnprintf(char* buffer, size_t size, const char* format, va_list arguments) {
    return vscnprintf(buffer, size, format, arguments);
}

size_t gwk_snprintf(char* buffer, size_t size, const char* format, ...) {
    va_list arguments;
    size_t length;

    va_start(arguments, format);
    length = vscnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

void* gwk_alloc(size_t size) {
    void* memory = kzalloc(size, GFP_ATOMIC | __GFP_NOWARN);

    if (memory) gwk_count_taken();
    return memory;
}

void gwk_free(void* memory) {
    if (memory) gwk_count_given();
    kfree(memory);
}

bool gwk_copy_from_user(void* to, uintptr_t from, size_t size) {
    if (copy_from_user(to, (const void __user*)from, size) == 0) return true;
    memset(to, 0, size);
    return false;
}

bool gwk_copy_to_user(uintptr_t to, const void* from, size_t size) {
    return copy_to_user((void __user*)to, from, size) == 0;
}

void gwk_random_bytes(void* buffer, size_t size) { get_random_bytes(buffer, size); }

DEFINE_PER_CPU(bool, gwk_holds_packet_lock);
static DEFINE_SPINLOCK(packet_lock);
static DEFINE_SPINLOCK(interrupt_lock);
static unsigned long interrupt_state; /* of the lock's holder */

void gwk_lock(enum gwk_lock_id lock) {
    unsigned long state;

    if (lock == GWK_LOCK_PACKETS) {
        spin_lock_bh(&packet_lock);
        this_cpu_write(gwk_holds_packet_lock, true);
    } else {
        spin_lock_irqsave(&interrupt_lock, state);
        interrupt_state = state;
    }
}

void gwk_unlock(enum gwk_lock_id lock) {
    if (lock == GWK_LOCK_PACKETS) {
        this_cpu_write(gwk_holds_packet_lock, false);
        spin_unlock_bh(&packet_lock);
    } else {
        spin_unlock_irqrestore(&interrupt_lock, interrupt_state);
    }
}

uint32_t gwk_jiffies(void) { return div_u64(ktime_get_ns(), NSEC_PER_SEC / GWK_HZ); }

struct gwk_timeval gwk_time_of_day(void) {
    struct timespec64 now;

    ktime_get_real_ts64(&now);
    return (struct gwk_timeval){now.tv_sec, now.tv_nsec / NSEC_PER_USEC};
}

/* Only the board's own kernel keeps an offset. */
int32_t gwk_soc_diff_time(void) { return 0; }

void gwk_delay_us(unsigned microseconds) { udelay(microseconds); }

struct gwk_timer {
    struct timer_list timer;
    void (*expired)(void);
    bool ending;
};

static void timer_expired(struct timer_list* kernel_timer) {
    container_of(kernel_timer, struct gwk_timer, timer)->expired();
}

struct gwk_timer* gwk_timer_create(void (*expired)(void)) {
    struct gwk_timer* timer = gwk_alloc(sizeof(*timer));

    if (!timer) return NULL;
    timer->expired = expired;
    timer_setup(&timer->timer, timer_expired, 0);
    return timer;
}

void gwk_timer_start(struct gwk_timer* timer, uint32_t jiffies_from_now) {
    if (READ_ONCE(timer->ending)) return;
    mod_timer(&timer->timer, jiffies + msecs_to_jiffies(jiffies_from_now * (MSEC_PER_SEC / GWK_HZ)));
}

void gwk_timer_destroy(struct gwk_timer* timer) {
    WRITE_ONCE(timer->ending, true);
    del_timer_sync(&timer->timer);
    gwk_free(timer);
}

struct gwk_thread {
    void (*run)(void);
    struct completion ended;
    int id;
};

static int thread_main(void* argument) {
    struct gwk_thread* thread = argument;

    thread->run();
    kthread_complete_and_exit(&thread->ended, 0); /* never returns into a module that may be gone */
}

struct gwk_thread* gwk_thread_start(const char* name, void (*run)(void)) {
    struct gwk_thread* thread = gwk_alloc(sizeof(*thread));
    struct task_struct* task;

    if (!thread) return NULL;
    thread->run = run;
    init_completion(&thread->ended);
    task = kthread_create(thread_main, thread, "%s", name);
    if (IS_ERR(task)) {
        gwk_free(thread);
        return NULL;
    }
    thread->id = task_pid_nr(task);
    wake_up_process(task);
    return thread;
}

int gwk_thread_id(const struct gwk_thread* thread) { return thread->id; }

void gwk_thread_join(struct gwk_thread* thread) {
    wait_for_completion(&thread->ended);
    gwk_free(thread);
}

struct gwk_semaphore {
    struct semaphore semaphore;
};

struct gwk_semaphore* gwk_semaphore_create(void) {
    struct gwk_semaphore* semaphore = gwk_alloc(sizeof(*semaphore));

    if (semaphore) sema_init(&semaphore->semaphore, 0);
    return semaphore;
}

void gwk_semaphore_up(struct gwk_semaphore* semaphore) { up(&semaphore->semaphore); }

bool gwk_semaphore_down(struct gwk_semaphore* semaphore) { return down_interruptible(&semaphore->semaphore) == 0; }

void gwk_semaphore_destroy(struct gwk_semaphore* semaphore) { gwk_free(semaphore); }

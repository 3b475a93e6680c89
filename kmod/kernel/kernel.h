/*
 * What the modules need of a kernel. Two bindings implement it: linux/ and, in user space, sim/kernel/.
 *
 * A call marked "sleeps" must not be made under a lock, from a hook, from the interrupt or from a timer.
 * Failures are negative error numbers unless a call says otherwise.
 */
#pragma once

#ifdef __KERNEL__
#include <linux/stdarg.h>
#include <linux/types.h>
#else
#include <stdarg.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define GWK_PRINTF(format_index, first_argument) __attribute__((__format__(__printf__, format_index, first_argument)))
#define GWK_CHECK_RESULT __attribute__((__warn_unused_result__))

/* ---- The modules' own entry points. A load sets all state to its start values: a module may be loaded again. */

int if_init(void);
void if_exit(void);
int peb_init(void);
void peb_exit(void);

/* ---- Log and text */

void gwk_printk(const char* format, ...) GWK_PRINTF(1, 2);

/* Always terminates the text, and returns the number of characters stored, not the number wanted. */
size_t gwk_snprintf(char* buffer, size_t size, const char* format, ...) GWK_PRINTF(3, 4);
size_t gwk_vsnprintf(char* buffer, size_t size, const char* format, va_list arguments) GWK_PRINTF(3, 0);

/* ---- Memory */

/* Zeroed; never sleeps; null when there is none. */
void* gwk_alloc(size_t size) GWK_CHECK_RESULT;
void gwk_free(void* memory);

/* Both sleep. False when any of the range is not the caller's; a failed read leaves `to` zeroed. */
bool gwk_copy_from_user(void* to, uintptr_t from, size_t size);
bool gwk_copy_to_user(uintptr_t to, const void* from, size_t size);

void gwk_random_bytes(void* buffer, size_t size);

/* ---- Locks: one for each module, neither recursive */

enum gwk_lock_id {
    GWK_LOCK_PACKETS,  /* keeps the packet hooks and timers out */
    GWK_LOCK_INTERRUPT /* keeps the interrupt handler out */
};

void gwk_lock(enum gwk_lock_id lock);
void gwk_unlock(enum gwk_lock_id lock);

/* ---- Time */

enum { GWK_HZ = 200 };

/* Wraps: compare by signed difference. */
uint32_t gwk_jiffies(void);

struct gwk_timeval {
    uint32_t seconds;
    uint32_t microseconds;
};

struct gwk_timeval gwk_time_of_day(void);

/* The board kernel's clock offset: seconds to add to the time of day. */
int32_t gwk_soc_diff_time(void);

void gwk_delay_us(unsigned microseconds);

/* ---- Timer, thread and semaphore. Creating and destroying sleep; null when there is no memory. */

struct gwk_timer;
struct gwk_timer* gwk_timer_create(void (*expired)(void)) GWK_CHECK_RESULT;
void gwk_timer_start(struct gwk_timer* timer, uint32_t jiffies_from_now);
/* Stops it for good, also against a callback that starts it again. */
void gwk_timer_destroy(struct gwk_timer* timer);

struct gwk_thread;
struct gwk_thread* gwk_thread_start(const char* name, void (*run)(void)) GWK_CHECK_RESULT;
int gwk_thread_id(const struct gwk_thread* thread);
/* Waits until `run` has returned. */
void gwk_thread_join(struct gwk_thread* thread);

struct gwk_semaphore;
struct gwk_semaphore* gwk_semaphore_create(void) GWK_CHECK_RESULT;
void gwk_semaphore_up(struct gwk_semaphore* semaphore);
/* Sleeps. False when a signal ended the wait. */
bool gwk_semaphore_down(struct gwk_semaphore* semaphore);
void gwk_semaphore_destroy(struct gwk_semaphore* semaphore);

/* ---- Character devices. The operations may sleep; each gets the device's major; any may be null. */

struct gwk_device_operations {
    int (*open)(unsigned major);
    int (*release)(unsigned major); /* at the last close of an open file */
    long (*read)(unsigned major, uintptr_t buffer, size_t count);
    long (*write)(unsigned major, uintptr_t buffer, size_t count);
    long (*ioctl)(unsigned major, unsigned command, uintptr_t argument);
};

/* Both sleep. The name and the operations must outlive the registration. */
int gwk_register_device(unsigned major, const char* name, const struct gwk_device_operations* operations);
void gwk_unregister_device(unsigned major);

/* ---- Files in /proc/driver */

struct gwk_report;

/* Appends to the text being read. Never sleeps. */
void gwk_report_printf(struct gwk_report* report, const char* format, ...) GWK_PRINTF(2, 3);

struct gwk_proc_operations {
    /* Writes the whole text. One read may call it again with a larger buffer, so it must change nothing. */
    void (*show)(struct gwk_report* report);
    /*
     * Null for a read-only file. Gets a terminated kernel copy of at most GWK_PROC_WRITE_MAX of the bytes written, and
     * may sleep. Gives 0 when it has taken the text, or the writer's error.
     */
    int (*write)(const char* text, size_t length);
    /*
     * In place of `show`, for text that is used up by reading it. Moves at most `size` bytes, which is not 0, to a
     * kernel buffer and gives their number; 0 is the end of the file.
     */
    size_t (*take)(char* buffer, size_t size);
    /* It shows what packets carry, so only root may read it. */
    bool confidential;
};

enum { GWK_PROC_WRITE_MAX = 1023 };

/* Both sleep. */
int gwk_create_proc_file(const char* name, const struct gwk_proc_operations* operations);
void gwk_remove_proc_file(const char* name);

/* ---- Registers and the interrupt */

struct gwk_window;

/* Both sleep. Null when the range cannot be mapped. Accesses must lie inside the window. */
struct gwk_window* gwk_map_registers(uint32_t physical, uint32_t size) GWK_CHECK_RESULT;
void gwk_unmap_registers(struct gwk_window* window);

uint8_t gwk_read8(struct gwk_window* window, uint32_t offset);
void gwk_write8(struct gwk_window* window, uint32_t offset, uint8_t value);
uint32_t gwk_read32(struct gwk_window* window, uint32_t offset);
void gwk_write32(struct gwk_window* window, uint32_t offset, uint32_t value);

/* Both sleep. A shared, level-triggered interrupt; freeing it waits for a running handler. */
int gwk_request_irq(unsigned irq, const char* name, void (*handler)(void));
void gwk_free_irq(unsigned irq);

#ifdef __cplusplus
}
#endif

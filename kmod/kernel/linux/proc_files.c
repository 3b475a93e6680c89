/* Files in /proc/driver. */
#include <linux/proc_fs.h>
#include <linux/seq_file.h>
#include <linux/slab.h>
#include <linux/uaccess.h>

#include "kmod/kernel/kernel.h"

enum { PATH_SIZE = 64 };

void gwk_report_printf(struct gwk_report* report, const char* format, ...) {
    va_list arguments;

    va_start(arguments, format);
    seq_vprintf((struct seq_file*)report, format, arguments);
    va_end(arguments);
}

static int show_file(struct seq_file* report, void* unused) {
    const struct gwk_proc_operations* operations = report->private;

    operations->show((struct gwk_report*)report);
    return 0;
}

static int open_file(struct inode* inode, struct file* file) { return single_open(file, show_file, pde_data(inode)); }

/* What cannot be copied to the reader is lost. */
static ssize_t take_from_file(struct file* file, char __user* buffer, size_t count, loff_t* position) {
    const struct gwk_proc_operations* operations = pde_data(file_inode(file));
    const size_t size = min_t(size_t, count, PAGE_SIZE);
    ssize_t length;
    char* text;

    if (size == 0) return 0;
    text = kmalloc(size, GFP_KERNEL);
    if (!text) return -ENOMEM;

    length = operations->take(text, size);
    *position += length;
    if (copy_to_user(buffer, text, length) != 0) length = -EFAULT;
    kfree(text);
    return length;
}

static ssize_t write_file(struct file* file, const char __user* buffer, size_t count, loff_t* position) {
    const struct gwk_proc_operations* operations = pde_data(file_inode(file));
    const size_t length = min_t(size_t, count, GWK_PROC_WRITE_MAX);
    char* text;
    int result;

    if (!operations->write) return -EIO;
    text = memdup_user_nul(buffer, length);
    if (IS_ERR(text)) return PTR_ERR(text);

    result = operations->write(text, length);
    kfree(text);
    return result < 0 ? result : count;
}

static const struct proc_ops shown_file = {
    .proc_open = open_file,
    .proc_read = seq_read,
    .proc_write = write_file,
    .proc_lseek = seq_lseek,
    .proc_release = single_release,
};

static const struct proc_ops taken_file = {
    .proc_read = take_from_file,
    .proc_write = write_file,
    .proc_lseek = noop_llseek,
};

int gwk_create_proc_file(const char* name, const struct gwk_proc_operations* operations) {
    const struct proc_ops* kind = operations->take ? &taken_file : &shown_file;
    const umode_t mode = (operations->confidential ? 0400 : 0444) | (operations->write ? 0200 : 0);
    char path[PATH_SIZE];

    snprintf(path, sizeof(path), "driver/%s", name);
    return proc_create_data(path, mode, NULL, kind, (void*)operations) ? 0 : -ENOMEM;
}

void gwk_remove_proc_file(const char* name) {
    char path[PATH_SIZE];

    snprintf(path, sizeof(path), "driver/%s", name);
    remove_proc_entry(path, NULL);
}

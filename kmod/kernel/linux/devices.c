/* Character devices. */
#include <linux/fs.h>
#include <linux/module.h>

#include "kmod/kernel/kernel.h"

static struct {
    const char* name;
    const struct gwk_device_operations* operations;
} devices[256];

static unsigned major_of(struct file* file) { return imajor(file_inode(file)); }

static const struct gwk_device_operations* operations_of(struct file* file) {
    return devices[major_of(file)].operations;
}

static int device_open(struct inode* inode, struct file* file) {
    return operations_of(file)->open ? operations_of(file)->open(major_of(file)) : 0;
}

static int device_release(struct inode* inode, struct file* file) {
    return operations_of(file)->release ? operations_of(file)->release(major_of(file)) : 0;
}

static ssize_t device_read(struct file* file, char __user* buffer, size_t count, loff_t* position) {
    if (!operations_of(file)->read) return -EINVAL;
    return operations_of(file)->read(major_of(file), (uintptr_t)buffer, count);
}

static ssize_t device_write(struct file* file, const char __user* buffer, size_t count, loff_t* position) {
    if (!operations_of(file)->write) return -EINVAL;
    return operations_of(file)->write(major_of(file), (uintptr_t)buffer, count);
}

static long device_ioctl(struct file* file, unsigned command, unsigned long argument) {
    if (!operations_of(file)->ioctl) return -ENOTTY;
    return operations_of(file)->ioctl(major_of(file), command, argument);
}

static const struct file_operations file_operations = {
    .owner = THIS_MODULE,
    .open = device_open,
    .release = device_release,
    .read = device_read,
    .write = device_write,
    .unlocked_ioctl = device_ioctl,
};

int gwk_register_device(unsigned major, const char* name, const struct gwk_device_operations* operations) {
    if (major == 0 || major >= ARRAY_SIZE(devices)) return -EINVAL;
    devices[major].name = name;
    devices[major].operations = operations;
    return register_chrdev(major, name, &file_operations);
}

void gwk_unregister_device(unsigned major) { unregister_chrdev(major, devices[major].name); }

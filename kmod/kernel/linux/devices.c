/* Character devices. */
#include <linux/fs.h>
#include <linux/module.h>

#include "kmod/kernel/kernel.h"

static bool any_major;
module_param(any_major, bool, 0);
MODULE_PARM_DESC(any_major,
                 "Take a free major where the board's own is in use, as it may be on a PC; see /proc/devices");

/* By the major that the kernel knows it under. */
static struct registered_device {
    unsigned major; /* the one that the logic asked for */
    const char* name;
    const struct gwk_device_operations* operations;
} devices[CHRDEV_MAJOR_MAX];

static unsigned major_of(struct file* file) { return devices[imajor(file_inode(file))].major; }

static const struct gwk_device_operations* operations_of(struct file* file) {
    return devices[imajor(file_inode(file))].operations;
}

static int device_open(struct inode* inode, struct file* file) {
    if (!smp_load_acquire(&devices[imajor(inode)].operations)) return -ENXIO;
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
    int result = register_chrdev(major, name, &file_operations);
    struct registered_device* device;

    if (result == -EBUSY && any_major) result = register_chrdev(0, name, &file_operations);
    if (result < 0) return result;

    device = &devices[result > 0 ? result : major];
    device->major = major;
    device->name = name;
    smp_store_release(&device->operations, operations);
    return 0;
}

void gwk_unregister_device(unsigned major) {
    unsigned actual;

    for (actual = 0; actual < CHRDEV_MAJOR_MAX; ++actual) {
        if (!devices[actual].operations || devices[actual].major != major) continue;
        unregister_chrdev(actual, devices[actual].name);
        devices[actual].operations = NULL;
    }
}

#include <linux/module.h>

#include "kmod/kernel/kernel.h"
#include "kmod/kernel/linux/accounting.h"

static int __init load(void) { return peb_init(); }

static void __exit unload(void) {
    peb_exit();
    gwk_warn_of_leaks();
}

module_init(load);
module_exit(unload);

MODULE_DESCRIPTION("BRI transceiver and GPIO devices");
MODULE_LICENSE("GPL");

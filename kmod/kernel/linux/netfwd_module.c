#include <linux/module.h>

#include "kmod/kernel/kernel.h"
#include "kmod/kernel/linux/accounting.h"

static int __init load(void) { return if_init(); }

static void __exit unload(void) {
    if_exit();
    gwk_warn_of_leaks();
}

module_init(load);
module_exit(unload);

MODULE_DESCRIPTION("Media relay, media security and signalling proxy");
MODULE_LICENSE("GPL");

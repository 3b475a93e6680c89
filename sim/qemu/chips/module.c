/* gwchips.ko stands in for the board's kernel: it gives isdnio its bus accessors and its interrupt. */
#include <linux/irq.h>
#include <linux/irqdesc.h>
#include <linux/module.h>

#include "kmod/kernel/linux/soc_bus.h"
#include "sim/qemu/chips/module.h"

enum { TRANSCEIVER_IRQ = 33 };

/* The width is ignored; the return type keeps the low byte, so an address without a model reads
   0xFF. */
u8 soc_pci_readb(u32 bus_address, int width) { return chips_read(bus_address); }
EXPORT_SYMBOL(soc_pci_readb);

u32 soc_pci_readl(u32 bus_address, int width) { return chips_read(bus_address); }
EXPORT_SYMBOL(soc_pci_readl);

void soc_pci_writeb(u8 value, u32 bus_address, int width) { chips_write(bus_address, value); }
EXPORT_SYMBOL(soc_pci_writeb);

void soc_pci_writel(u32 value, u32 bus_address, int width) { chips_write(bus_address, value); }
EXPORT_SYMBOL(soc_pci_writel);

/* The tick comes from an ioctl, in process context; this variant may be called there, as it
   disables interrupts around the handler itself. */
void chips_raise_irq(void) { generic_handle_irq_safe(TRANSCEIVER_IRQ); }

static int __init load(void) {
    /* Asks for exactly this number and fails if it is taken. */
    int result = irq_alloc_desc_at(TRANSCEIVER_IRQ, numa_node_id());

    if (result < 0) return result;
    irq_set_chip_and_handler(TRANSCEIVER_IRQ, &dummy_irq_chip, handle_simple_irq);
    /* While this flag is set, request_irq() refuses the interrupt. */
    irq_clear_status_flags(TRANSCEIVER_IRQ, IRQ_NOREQUEST);

    result = chips_start();
    if (result != 0) irq_free_desc(TRANSCEIVER_IRQ);
    return result;
}

static void __exit unload(void) {
    /* The models go first, since a tick could otherwise raise an interrupt whose descriptor is
       gone. */
    chips_stop();
    irq_free_desc(TRANSCEIVER_IRQ);
}

module_init(load);
module_exit(unload);

MODULE_DESCRIPTION("Models of the gateway board's chips");
MODULE_LICENSE("GPL");

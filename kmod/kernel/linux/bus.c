/* Register windows and the interrupt. Every access goes through the board kernel's accessors, by its bus address. */
#include <linux/interrupt.h>

#include "kmod/kernel/kernel.h"
#include "kmod/kernel/linux/soc_bus.h"

struct gwk_window {
    u32 base;
};

struct gwk_window* gwk_map_registers(uint32_t physical, uint32_t size) {
    struct gwk_window* window = gwk_alloc(sizeof(*window));

    if (window) window->base = physical;
    return window;
}

void gwk_unmap_registers(struct gwk_window* window) { gwk_free(window); }

uint8_t gwk_read8(struct gwk_window* window, uint32_t offset) {
    return soc_pci_readb(window->base + offset, SOC_PCI_WIDTH);
}

void gwk_write8(struct gwk_window* window, uint32_t offset, uint8_t value) {
    soc_pci_writeb(value, window->base + offset, SOC_PCI_WIDTH);
}

uint32_t gwk_read32(struct gwk_window* window, uint32_t offset) {
    return soc_pci_readl(window->base + offset, SOC_PCI_WIDTH);
}

void gwk_write32(struct gwk_window* window, uint32_t offset, uint32_t value) {
    soc_pci_writel(value, window->base + offset, SOC_PCI_WIDTH);
}

/* The module has one interrupt. */
static void (*installed_handler)(void);

static irqreturn_t call_handler(int irq, void* cookie) {
    installed_handler();
    return IRQ_HANDLED;
}

int gwk_request_irq(unsigned irq, const char* name, void (*handler)(void)) {
    installed_handler = handler;
    return request_irq(irq, call_handler, IRQF_SHARED, name, &installed_handler);
}

void gwk_free_irq(unsigned irq) { free_irq(irq, &installed_handler); }

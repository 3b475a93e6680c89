/* The board kernel's accessors for its chips. Under QEMU a helper module stands in for them. */
#pragma once

#include <linux/types.h>

/* The width argument that the board's bus bridge wants for every access. */
enum { SOC_PCI_WIDTH = 4 };

u8 soc_pci_readb(u32 bus_address, int width);
u32 soc_pci_readl(u32 bus_address, int width);
void soc_pci_writeb(u8 value, u32 bus_address, int width);
void soc_pci_writel(u32 value, u32 bus_address, int width);

#pragma once

#include <linux/percpu.h>

/* Its holder cannot be preempted, so this is true only for the holder itself. */
DECLARE_PER_CPU(bool, gwk_holds_packet_lock);

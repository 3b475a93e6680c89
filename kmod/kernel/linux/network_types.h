#pragma once

#include <linux/netdevice.h>
#include <linux/skbuff.h>

#include "kmod/kernel/network.h"

static inline struct sk_buff* skb_of(const struct gwk_packet* packet) { return (struct sk_buff*)packet; }
static inline struct net_device* netdev_of(const struct gwk_netdev* device) { return (struct net_device*)device; }

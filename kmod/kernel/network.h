/* The network half of the kernel boundary: devices, packet buffers, hooks, reassembly and routes. */
#pragma once

#include "kmod/kernel/kernel.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { GWK_MAC_LENGTH = 6, GWK_LINK_HEADER_LENGTH = 14 };

/* ---- Devices: all Ethernet, or the loop-back device, which has a header of the same form */

struct gwk_netdev;

/* Holds the device until gwk_netdev_put(); null when there is none of that name. */
struct gwk_netdev* gwk_netdev_get(const char* name) GWK_CHECK_RESULT;
void gwk_netdev_put(struct gwk_netdev* device);

/* These, and gwk_is_local_address(), are called under GWK_LOCK_PACKETS. */
const char* gwk_netdev_name(const struct gwk_netdev* device);
const uint8_t* gwk_netdev_mac(const struct gwk_netdev* device);
int gwk_netdev_index(const struct gwk_netdev* device);
unsigned gwk_netdev_mtu(const struct gwk_netdev* device);
/* The primary IPv4 address in host order, or 0. */
uint32_t gwk_netdev_address(const struct gwk_netdev* device);
bool gwk_netdev_is_tagged(struct gwk_netdev* device);

enum gwk_netdev_event { GWK_NETDEV_UP, GWK_NETDEV_DOWN, GWK_NETDEV_CHANGE, GWK_NETDEV_UNREGISTER };

/* Both sleep. One listener; it is first told of every device that is up, and is called without a lock. */
int gwk_register_netdev_notifier(void (*notify)(struct gwk_netdev* device, enum gwk_netdev_event event));
void gwk_unregister_netdev_notifier(void);

/* Whether an address (host order) is one of the board's own. */
bool gwk_is_local_address(uint32_t address);

/* ---- Packet buffers */

struct gwk_packet;

/* Empty, with `headroom` bytes in front and `size` behind. Never sleeps; null when there is no memory. */
struct gwk_packet* gwk_packet_alloc(size_t headroom, size_t size) GWK_CHECK_RESULT;
void gwk_packet_free(struct gwk_packet* packet);

/*
 * Makes the whole packet contiguous, private and writable, with its checksums finished and at least that much room
 * on either side. Earlier pointers into it become invalid. A packet from gwk_packet_alloc() is all this already.
 */
bool gwk_packet_make_writable(struct gwk_packet* packet, size_t headroom, size_t tailroom) GWK_CHECK_RESULT;

uint8_t* gwk_packet_data(struct gwk_packet* packet);
size_t gwk_packet_length(const struct gwk_packet* packet);
size_t gwk_packet_headroom(const struct gwk_packet* packet);
size_t gwk_packet_tailroom(const struct gwk_packet* packet);

/* The room or the data must be there. Push returns the new start, put the start of the added bytes. */
uint8_t* gwk_packet_push(struct gwk_packet* packet, size_t count);
void gwk_packet_pull(struct gwk_packet* packet, size_t count);
uint8_t* gwk_packet_put(struct gwk_packet* packet, size_t count);
void gwk_packet_trim(struct gwk_packet* packet, size_t length);

/* The link header with which the packet was received; null for one of the board's own. */
uint8_t* gwk_packet_link_header(struct gwk_packet* packet);

/* Tells the kernel that a hook has changed a packet that it is going to accept. */
void gwk_packet_changed(struct gwk_packet* packet);

/* ---- Hooks */

enum gwk_hook_point { GWK_HOOK_PRE_ROUTING, GWK_HOOK_POST_ROUTING, GWK_HOOK_ARP_INPUT };
enum gwk_verdict { GWK_DROP = 0, GWK_ACCEPT = 1, GWK_STOLEN = 2 };

/*
 * The packet is contiguous and its data starts at the IP or ARP header; an IP header has been checked and the packet
 * cut to its total length. It may be shared: call gwk_packet_make_writable() before changing it. `device` is the one
 * it came in on, or for post-routing the one it leaves by. Hooks run without a lock, on any processor, and are never
 * entered from a call of the module's own.
 */
typedef enum gwk_verdict (*gwk_hook)(struct gwk_packet* packet, struct gwk_netdev* device);

/* Both sleep. One hook for each point; unregistering waits for the calls in progress. */
int gwk_register_hook(enum gwk_hook_point point, gwk_hook hook);
void gwk_unregister_hook(enum gwk_hook_point point);

/*
 * For a fragment in the pre-routing hook, under GWK_LOCK_PACKETS. True: the packet is now the whole datagram,
 * contiguous. False: the kernel has taken it, and the verdict must be GWK_STOLEN.
 */
bool gwk_reassemble(struct gwk_packet* packet) GWK_CHECK_RESULT;

/* ---- Sending, under GWK_LOCK_PACKETS. The packet's data starts at its link header. */

/* Takes the packet, also when it fails. Only a negative result is a failure. */
int gwk_transmit(struct gwk_packet* packet, struct gwk_netdev* device);

enum gwk_route_result {
    GWK_ROUTE_NONE = -2,
    GWK_ROUTE_NO_NEIGHBOUR = -1,
    GWK_ROUTE_RESOLVED = 0, /* `next_hop` is filled in; the packet is still the caller's */
    GWK_ROUTE_QUEUED = 1    /* the kernel has taken the packet, and sends it once it has resolved the next hop */
};

enum gwk_route_result gwk_route(struct gwk_packet* packet, uint32_t destination, uint8_t tos,
                                uint8_t next_hop[GWK_MAC_LENGTH]);

#ifdef __cplusplus
}
#endif

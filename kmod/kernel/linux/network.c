/* Devices, hooks, reassembly and sending, all in the first network namespace. */
#include <linux/if_vlan.h>
#include <linux/inetdevice.h>
#include <linux/netfilter.h>
#include <linux/netfilter_arp.h>
#include <net/ip.h>
#include <net/route.h>

#include "kmod/kernel/linux/accounting.h"
#include "kmod/kernel/linux/network_types.h"
#include "kmod/kernel/linux/packet_lock.h"

struct gwk_netdev* gwk_netdev_get(const char* name) {
    return (struct gwk_netdev*)dev_get_by_name(&init_net, name);
}
void gwk_netdev_put(struct gwk_netdev* device) { dev_put(netdev_of(device)); }

const char* gwk_netdev_name(const struct gwk_netdev* device) { return netdev_of(device)->name; }
const uint8_t* gwk_netdev_mac(const struct gwk_netdev* device) { return netdev_of(device)->dev_addr; }
int gwk_netdev_index(const struct gwk_netdev* device) { return netdev_of(device)->ifindex; }
unsigned gwk_netdev_mtu(const struct gwk_netdev* device) { return READ_ONCE(netdev_of(device)->mtu); }
bool gwk_netdev_is_tagged(struct gwk_netdev* device) { return is_vlan_dev(netdev_of(device)); }

uint32_t gwk_netdev_address(const struct gwk_netdev* device) {
    const struct in_device* ip;
    const struct in_ifaddr* primary;
    uint32_t address;

    rcu_read_lock();
    ip = __in_dev_get_rcu(netdev_of(device));
    primary = ip ? rcu_dereference(ip->ifa_list) : NULL;
    address = primary ? ntohl(primary->ifa_local) : 0;
    rcu_read_unlock();
    return address;
}

bool gwk_is_local_address(uint32_t address) { return inet_addr_type(&init_net, htonl(address)) == RTN_LOCAL; }

static void (*listener)(struct gwk_netdev* device, enum gwk_netdev_event event);

static int tell_listener(struct notifier_block* block, unsigned long event, void* info) {
    struct gwk_netdev* device = (struct gwk_netdev*)netdev_notifier_info_to_dev(info);

    switch (event) {
        case NETDEV_UP: listener(device, GWK_NETDEV_UP); break;
        case NETDEV_DOWN: listener(device, GWK_NETDEV_DOWN); break;
        case NETDEV_CHANGE:
        case NETDEV_CHANGENAME:
        case NETDEV_CHANGEADDR: listener(device, GWK_NETDEV_CHANGE); break;
        case NETDEV_UNREGISTER: listener(device, GWK_NETDEV_UNREGISTER); break;
    }
    return NOTIFY_DONE;
}

static struct notifier_block notifier = {.notifier_call = tell_listener};

int gwk_register_netdev_notifier(void (*notify)(struct gwk_netdev* device, enum gwk_netdev_event event)) {
    listener = notify;
    return register_netdevice_notifier_net(&init_net, &notifier);
}

void gwk_unregister_netdev_notifier(void) { unregister_netdevice_notifier_net(&init_net, &notifier); }

static unsigned call_hook(void* hook, struct sk_buff* skb, const struct nf_hook_state* state) {
    struct net_device* device = state->in ? state->in : state->out;
    enum gwk_verdict verdict;

    /* A tunnel or a filtering bridge leads what the module sends through netfilter again, at once. */
    if (this_cpu_read(gwk_holds_packet_lock)) return NF_ACCEPT;
    if (skb_linearize(skb) != 0) return NF_DROP;
    gwk_count_taken();
    verdict = ((gwk_hook)hook)((struct gwk_packet*)skb, (struct gwk_netdev*)device);
    if (verdict == GWK_STOLEN) return NF_STOLEN;

    gwk_count_given();
    return verdict == GWK_ACCEPT ? NF_ACCEPT : NF_DROP;
}

static struct nf_hook_ops hooks[] = {
    [GWK_HOOK_PRE_ROUTING] = {.hook = call_hook, .pf = NFPROTO_IPV4, .hooknum = NF_INET_PRE_ROUTING},
    [GWK_HOOK_POST_ROUTING] = {.hook = call_hook, .pf = NFPROTO_IPV4, .hooknum = NF_INET_POST_ROUTING},
    [GWK_HOOK_ARP_INPUT] = {.hook = call_hook, .pf = NFPROTO_ARP, .hooknum = NF_ARP_IN, .priority = INT_MIN},
};

int gwk_register_hook(enum gwk_hook_point point, gwk_hook hook) {
    hooks[point].priv = hook;
    return nf_register_net_hook(&init_net, &hooks[point]);
}

void gwk_unregister_hook(enum gwk_hook_point point) {
    nf_unregister_net_hook(&init_net, &hooks[point]);
    synchronize_net();
}

bool gwk_reassemble(struct gwk_packet* packet) {
    struct sk_buff* skb = skb_of(packet);

    if (ip_defrag(&init_net, skb, IP_DEFRAG_CONNTRACK_IN) == 0) {
        if (skb_linearize(skb) == 0) return true;
        kfree_skb(skb);
    }
    gwk_count_given();
    return false;
}

/* The packet may be one that came through a hook, so all that the stack has noted of it is forgotten. */
static void prepare_to_send(struct sk_buff* skb, struct net_device* device) {
    gwk_count_given();
    skb_scrub_packet(skb, false);
    skb_clear_tstamp(skb);
    skb_gso_reset(skb);
    skb_reset_mac_header(skb);
    skb_set_network_header(skb, ETH_HLEN);
    skb->ip_summed = CHECKSUM_NONE;
    skb->protocol = eth_hdr(skb)->h_proto;
    skb->dev = device;
}

int gwk_transmit(struct gwk_packet* packet, struct gwk_netdev* device) {
    int result;

    prepare_to_send(skb_of(packet), netdev_of(device));
    result = dev_queue_xmit(skb_of(packet));
    return net_xmit_eval(result) == 0 ? 0 : -ENOBUFS;
}

enum gwk_route_result gwk_route(struct gwk_packet* packet, uint32_t destination, uint8_t tos,
                                uint8_t next_hop[GWK_MAC_LENGTH]) {
    const __be32 address = htonl(destination);
    struct rtable* route = ip_route_output(&init_net, address, 0, tos, 0);
    struct sk_buff* skb = skb_of(packet);
    struct neighbour* neighbour;
    enum gwk_route_result result;

    if (IS_ERR(route)) return GWK_ROUTE_NONE;
    neighbour = dst_neigh_lookup(&route->dst, &address);
    if (!neighbour) {
        result = GWK_ROUTE_NO_NEIGHBOUR;
    } else if ((READ_ONCE(neighbour->nud_state) & NUD_VALID) && neighbour->dev->addr_len == GWK_MAC_LENGTH) {
        neigh_ha_snapshot(next_hop, neighbour, neighbour->dev);
        result = GWK_ROUTE_RESOLVED;
    } else {
        prepare_to_send(skb, route->dst.dev);
        skb_pull(skb, ETH_HLEN);
        memset(IPCB(skb), 0, sizeof(*IPCB(skb)));
        skb_dst_set(skb, dst_clone(&route->dst));
        READ_ONCE(neighbour->output)(neighbour, skb);
        result = GWK_ROUTE_QUEUED;
    }
    if (neighbour) neigh_release(neighbour);
    ip_rt_put(route);
    return result;
}

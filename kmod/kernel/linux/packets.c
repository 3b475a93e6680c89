/* Packet buffers: a gwk_packet is an sk_buff. */
#include <linux/if_ether.h>
#include <linux/netdevice.h>

#include "kmod/kernel/linux/accounting.h"
#include "kmod/kernel/linux/network_types.h"

struct gwk_packet* gwk_packet_alloc(size_t headroom, size_t size) {
    struct sk_buff* skb = alloc_skb(headroom + size, GFP_ATOMIC | __GFP_NOWARN);

    if (!skb) return NULL;
    skb_reserve(skb, headroom);
    gwk_count_taken();
    return (struct gwk_packet*)skb;
}

void gwk_packet_free(struct gwk_packet* packet) {
    if (packet) gwk_count_given();
    consume_skb(skb_of(packet));
}

bool gwk_packet_make_writable(struct gwk_packet* packet, size_t headroom, size_t tailroom) {
    struct sk_buff* skb = skb_of(packet);
    const int more_in_front = max_t(int, (int)headroom - (int)skb_headroom(skb), 0);
    const int more_behind = max_t(int, (int)tailroom - skb_tailroom(skb), 0);

    if ((skb_cloned(skb) || more_in_front || more_behind) &&
        pskb_expand_head(skb, SKB_DATA_ALIGN(more_in_front), more_behind, GFP_ATOMIC) != 0) {
        return false;
    }
    /* The logic splits what is too long itself. */
    skb_gso_reset(skb);
    return skb->ip_summed != CHECKSUM_PARTIAL || skb_checksum_help(skb) == 0;
}

uint8_t* gwk_packet_data(struct gwk_packet* packet) { return skb_of(packet)->data; }
size_t gwk_packet_length(const struct gwk_packet* packet) { return skb_of(packet)->len; }
size_t gwk_packet_headroom(const struct gwk_packet* packet) { return skb_headroom(skb_of(packet)); }
size_t gwk_packet_tailroom(const struct gwk_packet* packet) { return skb_tailroom(skb_of(packet)); }

uint8_t* gwk_packet_push(struct gwk_packet* packet, size_t count) { return skb_push(skb_of(packet), count); }
void gwk_packet_pull(struct gwk_packet* packet, size_t count) { skb_pull(skb_of(packet), count); }
uint8_t* gwk_packet_put(struct gwk_packet* packet, size_t count) { return skb_put(skb_of(packet), count); }
void gwk_packet_trim(struct gwk_packet* packet, size_t length) { skb_trim(skb_of(packet), length); }

uint8_t* gwk_packet_link_header(struct gwk_packet* packet) {
    const struct sk_buff* skb = skb_of(packet);
    const bool received =
        skb->skb_iif != 0 && skb_mac_header_was_set(skb) && skb->data - skb_mac_header(skb) >= ETH_HLEN;

    return received ? skb_mac_header(skb) : NULL;
}

void gwk_packet_changed(struct gwk_packet* packet) {
    struct sk_buff* skb = skb_of(packet);

    skb_reset_network_header(skb);
    skb_set_transport_header(skb, (skb->data[0] & 0x0F) * 4);
    skb_clear_hash(skb);
    skb->ip_summed = CHECKSUM_NONE;
}

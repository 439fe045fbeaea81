// The firmware file checks, the settings records' fields and the device-name
// rule, and the chunk stream that carries a block longer than the send queue.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/block_stream.h"
#include "link/command_catalogue.h"
#include "link/data_rebuild.h"
#include "link/hidconnect.h"
#include "link/link_kind.h"
#include "link_fakes.h"
#include "sim/virtual_keyboard.h"
#include "maint/device_settings.h"
#include "maint/firmware_file.h"

namespace qvk::testing {
namespace {

using bytes = std::vector<uint8_t>;

// Each byte is the seed plus seven times its index, cut to 8 bits, so seed 3 gives 3, 10, 17 and
// so on, wrapping past 255. Different seeds give blocks of different content.
bytes pattern(size_t n, uint8_t seed) {
    bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7);
    return b;
}

// The string "123456789" must give 0xA2, and an empty span must give 0x00.
TEST(FirmwareFile, Crc8OfTheCheckStringIsA2) {
    const std::string check = "123456789";
    EXPECT_EQ(firmware::crc8({reinterpret_cast<const uint8_t*>(check.data()), check.size()}), 0xA2);
    EXPECT_EQ(firmware::crc8({}), 0x00);
}

// Every file is judged by two separate checks. check_file returns the single fault it finds first
// for that link kind, and check_fields reports field trouble on its own. So a text file is
// not_firmware to the first check and fields to the second.
TEST(FirmwareFile, EachDamageIsFoundByItsOwnCheckInOrder) {
    const bytes good = firmware::make_keyboard_file(pattern(400, 3), 0x0105);
    const bytes rf = firmware::make_receiver_file(pattern(400, 3), 0x0105);
    struct damage {
        const char* what;
        bytes file;
        uint32_t kind;
        firmware::fault before_question;
        firmware::fault fields;
    };
    // Takes the file by value and changes one byte of the copy, so calls can nest without touching
    // the original.
    auto with = [](bytes f, size_t at, uint8_t v) {
        f[at] = v;
        return f;
    };
    bytes longer = good;
    longer.push_back(0);
    bytes flipped = good;
    flipped[100] ^= 0x01;
    // Generator and markers wrong at once: the generator is reported first.
    bytes two_faults = with(with(good, 1, 0x02), 4, 0);
    // The bytes begin like a settings text and are long enough to pass any length test, so they
    // must be rejected for what they are, not for their size.
    const std::string text = "[Layer]\r\nName=Not firmware\r\n" + std::string(200, 'x');
    const bytes text_file(text.begin(), text.end());
    const bytes random_bytes = pattern(4000, 0x9D);
    // Byte 0 is changed and bytes 4 and 5 are zeroed, so only the target byte still looks like a
    // header. It counts as a damaged firmware file, and the fault is generator, not not_firmware.
    const bytes only_target = with(with(with(good, 0, 0x55), 4, 0), 5, 0);
    // Byte 0 and bytes 2 and 3 are changed, so only the markers in bytes 4 and 5 stay intact. The
    // fault is again generator.
    const bytes only_markers = with(with(with(good, 0, 0x55), 2, 0x77), 3, 0x77);
    const damage cases[] = {
        {"valid keyboard file", good, kind_usb, firmware::fault::none, firmware::fault::none},
        {"valid on every keyboard kind", good, kind_rf_receiver, firmware::fault::none, firmware::fault::none},
        {"valid on the USB bootloader", good, kind_usb_boot, firmware::fault::none, firmware::fault::none},
        {"valid receiver file", rf, kind_rf_boot, firmware::fault::none, firmware::fault::none},
        {"generator", with(good, 0, 0x01), kind_usb, firmware::fault::generator, firmware::fault::none},
        {"two faults", two_faults, kind_usb, firmware::fault::generator, firmware::fault::none},
        {"keyboard file on the 2.4 GHz bootloader", good, kind_rf_boot, firmware::fault::target,
         firmware::fault::none},
        {"receiver file on USB", rf, kind_usb, firmware::fault::target, firmware::fault::none},
        {"receiver file on the USB bootloader", rf, kind_usb_boot, firmware::fault::target, firmware::fault::none},
        {"one byte too long", longer, kind_usb, firmware::fault::size, firmware::fault::none},
        {"header only, too short", bytes(good.begin(), good.begin() + 20), kind_usb, firmware::fault::size,
         firmware::fault::none},
        {"empty file", bytes{}, kind_usb, firmware::fault::not_firmware, firmware::fault::none},
        {"a text file", text_file, kind_usb, firmware::fault::not_firmware, firmware::fault::fields},
        {"random bytes", random_bytes, kind_usb, firmware::fault::not_firmware, firmware::fault::fields},
        // One sign of a firmware header left: a damaged firmware file.
        {"only the target", only_target, kind_usb, firmware::fault::generator, firmware::fault::none},
        {"only the markers", only_markers, kind_usb, firmware::fault::generator, firmware::fault::none},
        {"flipped payload byte", flipped, kind_usb, firmware::fault::crc, firmware::fault::none},
        {"marker FE", with(good, 4, 0xFD), kind_usb, firmware::fault::markers, firmware::fault::none},
        {"marker FF", with(good, 5, 0x00), kind_usb, firmware::fault::markers, firmware::fault::none},
        {"field 13 is 256", with(good, 14, 1), kind_usb, firmware::fault::none, firmware::fault::fields},
        {"field 17 is 256", with(good, 18, 1), kind_usb, firmware::fault::none, firmware::fault::fields},
        {"field 13 is 255", with(good, 13, 0xFF), kind_usb, firmware::fault::none, firmware::fault::none},
    };
    // SCOPED_TRACE adds the case's text to any failure, so a broken row can be told from the
    // others in the loop.
    for (const damage& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(firmware::check_file(c.file, c.kind), c.before_question);
        EXPECT_EQ(firmware::check_fields(c.file), c.fields);
    }
}

// The file carries version 0x0105. Running 0x0106 or 0x0200 makes it older on USB and BLE, and an
// equal version does not. On the USB bootloader the answer is false even when the running version
// is higher.
TEST(FirmwareFile, OlderVersionAsksExceptOnTheUsbBootloader) {
    const bytes file = firmware::make_keyboard_file(pattern(60, 1), 0x0105);
    EXPECT_TRUE(firmware::older_than_running(file, kind_usb, 0x0106));
    EXPECT_TRUE(firmware::older_than_running(file, kind_ble, 0x0200));
    EXPECT_FALSE(firmware::older_than_running(file, kind_usb, 0x0105));
    EXPECT_FALSE(firmware::older_than_running(file, kind_usb_boot, 0x0200));
}

// On the 2.4 GHz bootloader only the payload of a receiver file is sent, and its 16-byte header is
// split off to be checked against that payload. On the USB bootloader that header comes back
// empty. A keyboard file goes out whole, at its full size.
TEST(FirmwareFile, WhatTravelsOnEachLinkKind) {
    const bytes payload = pattern(130, 9);
    const bytes rf = firmware::make_receiver_file(payload, 0x0101);
    const auto image = firmware::image_to_send(rf, kind_rf_boot);
    EXPECT_EQ(bytes(image.begin(), image.end()), payload);
    const auto header = firmware::receiver_header(rf, kind_rf_boot);
    ASSERT_EQ(header.size(), 16u);
    EXPECT_TRUE(firmware::receiver_image_ok(header, payload));
    EXPECT_TRUE(firmware::receiver_header(rf, kind_usb_boot).empty());
    const bytes kb = firmware::make_keyboard_file(payload, 0x0101);
    EXPECT_EQ(firmware::image_to_send(kb, kind_usb).size(), kb.size());
    EXPECT_TRUE(firmware::keyboard_image_ok(kb));
}

// set_u16 stores the low byte first, so 0x0110 at the debounce offset puts 0x10 in byte 1 and 0x01
// in byte 2. The sleep value 60 lands in byte 7.
TEST(SettingsRecords, FieldsSitAtTheirOffsets) {
    std::array<uint8_t, 9> scan{};
    settings::set_u16(scan, settings::scan::off_debounce, 0x0110);
    settings::set_u16(scan, settings::scan::off_sleep, 60);
    EXPECT_EQ(scan[1], 0x10);
    EXPECT_EQ(scan[2], 0x01);
    EXPECT_EQ(scan[7], 60);
    EXPECT_EQ(settings::get_u16(scan, settings::scan::off_debounce), 0x0110);

    // entry(ble, 3) gives a view that starts at 3 * 17, so the entries are 17 bytes apart, and
    // writing through it changes ble itself. The own MAC starts 1 byte into an entry.
    std::array<uint8_t, 149> ble{};
    auto e3 = settings::entry(ble, 3);
    e3[settings::ble::off_own_mac] = 0xBC;
    e3[settings::ble::off_own_mac + 5] = 0xD2;
    EXPECT_EQ(ble[3 * 17 + 1], 0xBC);
    EXPECT_EQ(ble[3 * 17 + 6], 0xD2);
    const uint8_t mac[6] = {0xBC, 0x9A, 0x78, 0x56, 0x34, 0xD2};
    // mac_text prints the bytes from last to first, in upper-case hex, joined by hyphens.
    EXPECT_EQ(settings::mac_text(mac), "D2-34-56-78-9A-BC");
}

// The list runs from 20 to 1000 and its steps are not even: 20, 40, 50 at the start, and 400 then
// 450 at indexes 37 and 38.
TEST(SettingsRecords, TimeListAndPowerItems) {
    const auto& l = settings::time_list();
    EXPECT_EQ(l.front(), 20);
    EXPECT_EQ(l[1], 40);
    EXPECT_EQ(l[2], 50);
    EXPECT_EQ(l[37], 400);
    EXPECT_EQ(l[38], 450);
    EXPECT_EQ(l.back(), 1000);
    // -8 maps to index 0 and 8 maps to index 9. A value that is not in the table, such as 1, gives
    // an empty result rather than an index.
    EXPECT_EQ(settings::tx_power_index(-8), 0u);
    EXPECT_EQ(settings::tx_power_index(8), 9u);
    EXPECT_FALSE(settings::tx_power_index(1));
}

// The length is counted in encoded bytes, not characters, and the limit is 24. Each 键 takes two
// bytes, so 12 of them make 24 and fit, and 13 make 26 and do not. Twenty-three 'a' plus one 键
// make 25 and do not fit. An empty name never fits.
TEST(SettingsRecords, NameRuleCountsBytesInTheKeyboardsCodePage) {
    struct name_case {
        std::string name;
        size_t length;
        bool fits;
    };
    std::string han12, han13;
    for (int i = 0; i < 12; ++i) han12 += "键";
    han13 = han12 + "键";
    const name_case cases[] = {
        {std::string(24, 'a'), 24, true},
        {std::string(25, 'a'), 25, false},
        {"", 0, false},
        {han12, 24, true},
        {han13, 26, false},
        {std::string(23, 'a') + "键", 25, false},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = settings::make_name_payload(c.name);
        EXPECT_EQ(p.length, c.length);
        EXPECT_EQ(p.fits(), c.fits);
        // A name that fits always leaves byte 24 zero, after the longest name allowed.
        if (c.fits) {
            EXPECT_EQ(p.bytes[24], 0);
        }
    }
    // The encoding is GBK, with a zero written after the last character.
    const auto p = settings::make_name_payload("键A");
    EXPECT_EQ(p.bytes[0], 0xBC); // GBK 键 = BC FC
    EXPECT_EQ(p.bytes[1], 0xFC);
    EXPECT_EQ(p.bytes[2], 'A');
    EXPECT_EQ(p.bytes[3], 0);
}

// With 52 bytes to a chunk, 300000 bytes need (300000 + 51) / 52 = 5770 chunks, since 5769 full
// chunks hold 299988 bytes and the last one carries the other 12. The rebuild answers more for
// every chunk until the last one, which returns complete.
TEST(BlockStream, ChunksOfABlockLongerThanTheQueueReassembleWhole) {
    const bytes block = pattern(300000, 5);
    block_stream s(7, 0, block.data(), block.size());
    EXPECT_EQ(s.chunks_total(), (300000u + 51) / 52);
    data_rebuild r(uint32_t(block.size()));
    int result = data_rebuild::more;
    uint32_t n = 0;
    while (!s.done()) {
        result = r.add_chunk(s.next().data());
        ++n;
        if (!s.done()) {
            ASSERT_EQ(result, data_rebuild::more);
        }
    }
    EXPECT_EQ(n, s.chunks_total());
    EXPECT_EQ(s.chunks_left(), 0u);
    ASSERT_EQ(result, data_rebuild::complete);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), r.data()));
    // A block of zero bytes cannot be framed.
    EXPECT_FALSE(block_stream(7, 0, block.data(), 0).framable());
}

// The device is set to take reports with no pause. It is held still while the test checks that the
// link turns away everything else during the stream.
TEST(StreamedBlock, ArrivesWholeInOrderWithNothingQueuedBetweenItsChunks) {
    using namespace std::chrono_literals;
    auto device = std::make_shared<sim::virtual_keyboard>(kind_usb_boot, "Stream", 0x0100);
    device->set_report_interval(0us);
    auto transport = std::make_shared<sim::virtual_transport>();
    transport->add(device);
    device_bus bus;
    bus.add(transport);
    recording_sink sink;
    hidconnect link(&sink, kind_usb_boot, 0, device->open_path(), bus);
    ASSERT_TRUE(link.is_open());
    ASSERT_FALSE(link.start());

    // The image needs more chunks than the send queue has slots, so it can only go out by
    // streaming.
    const bytes image = firmware::make_keyboard_file(pattern(300000 - 32, 2), 0x0200);
    const uint32_t chunks = uint32_t((image.size() + 51) / 52);
    ASSERT_GT(chunks, hidconnect::queue_slots);
    {
        // The device takes nothing until the test has looked: at no interval
        // it could otherwise have taken the whole block already.
        sim::virtual_keyboard::hold still = device->hold_still();
        // 0 means accepted. Once this returns, a command, a small block or a second stream each
        // get 1, refused, because any of them would land between the image's chunks.
        ASSERT_EQ(link.stream_block(cmd::firmware_image, 0, uint32_t(image.size()), image.data(), true), 0);
        // While the block streams, anything else would land between its chunks.
        EXPECT_TRUE(link.streaming());
        EXPECT_EQ(link.queue_command(cmd::read_battery, 0, 0, 0, true), 1);
        const uint8_t small[9] = {};
        EXPECT_EQ(link.queue_block(cmd::write_scan_params, 0, sizeof small, small, true), 1);
        EXPECT_EQ(link.stream_block(cmd::firmware_image, 0, uint32_t(image.size()), image.data(), true), 1);
    }

    // When the hold ends the device takes every chunk. Exactly one send_done follows, and the
    // device then sees a single firmware_image message equal to the whole image.
    ASSERT_TRUE(device->wait_received(chunks, 30s));
    // One message for the queue running empty, at the very end.
    ASSERT_TRUE(sink.wait_for(msg::send_done));
    EXPECT_EQ(sink.count(msg::send_done), 1u);
    EXPECT_EQ(link.sent_count(), chunks);
    EXPECT_FALSE(link.streaming());
    const auto images = device->messages_of(cmd::firmware_image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].data, image);
    EXPECT_EQ(device->received_count(), chunks);
    // Once streamed, the link queues as before.
    EXPECT_EQ(link.queue_command(cmd::read_battery, 0, 0, 0, true), 0);
}

} // namespace
} // namespace qvk::testing

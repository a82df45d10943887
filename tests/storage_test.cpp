// The two storage areas: capabilities, range checks, the byte-wise EC traffic, the in-memory
// images and the opening and commit commands, against a fake EC.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "include/EApi.h"
#include "lib/eapiimplstorage.h"
#include "lib/velmarstate.h"
#include "tests/support/ec_family_fixture.h"
#include "tests/support/fake_ec_device.h"

namespace {

using testing_support::EcAccess;
using testing_support::EcFamilyTest;
using testing_support::FakeEcDevice;
using testing_support::R;
using testing_support::W;

using StorageTest = EcFamilyTest;

TEST_F(StorageTest, CapabilitiesOfEachArea) {
    struct Case {
        uint32_t id;
        uint32_t status;
        uint32_t size;
        uint32_t blockLength;
    };
    const Case cases[] = {
        {EAPI_ID_STORAGE_STD, EAPI_STATUS_SUCCESS, 128, 1},
        {EAPI_ID_STORAGE_ZEP, EAPI_STATUS_SUCCESS, 128, 1},
        {1, EAPI_STATUS_UNSUPPORTED, 0xAAAA, 0xBBBB},  // outputs untouched
        {0xFB068169, EAPI_STATUS_UNSUPPORTED, 0xAAAA, 0xBBBB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        trace.Clear();
        uint32_t size = 0xAAAA, blockLength = 0xBBBB;
        EXPECT_EQ(EApiStorageCapImpl(c.id, &size, &blockLength), c.status);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(blockLength, c.blockLength);
        if (c.status != EAPI_STATUS_SUCCESS) {
            ASSERT_EQ(trace.reports().size(), 1u);
            EXPECT_EQ(trace.reports()[0].level, 'E');
            EXPECT_EQ(trace.reports()[0].message, "Unrecognised Storage ID\n");
        }
    }
    EXPECT_TRUE(ec.log.empty());
}

TEST_F(StorageTest, UnknownIdIsRefusedByReadAndWrite) {
    uint8_t buffer[2] = {1, 2};
    EXPECT_EQ(EApiStorageAreaReadImpl(1, 0, buffer, 2), EAPI_STATUS_UNSUPPORTED);
    EXPECT_EQ(EApiStorageAreaWriteImpl(1, 0, buffer, 2), EAPI_STATUS_UNSUPPORTED);
    EXPECT_TRUE(ec.log.empty());
    EXPECT_EQ(Velmar().storage.written[0], 0u);
    ASSERT_EQ(trace.reports().size(), 2u);
    EXPECT_EQ(trace.reports()[0].operation, "EApiStorageAreaReadImpl");
    EXPECT_EQ(trace.reports()[1].operation, "EApiStorageAreaWriteImpl");
}

TEST_F(StorageTest, WritesAndReadsGoByteByByteToTheAreasRegisters) {
    struct Case {
        const char* name;
        uint32_t id;
        uint32_t offset;
        std::vector<uint8_t> data;
        uint16_t firstRegister;
    };
    const Case cases[] = {
        {"standard area", EAPI_ID_STORAGE_STD, 5, {0xAA, 0xAB, 0xAC}, 0x0505},
        {"vendor area", EAPI_ID_STORAGE_ZEP, 0, {0x01, 0x02}, 0x0400},
        {"end of the vendor area", EAPI_ID_STORAGE_ZEP, 126, {0x7E, 0x7F}, 0x047E},
        {"end of the standard area", EAPI_ID_STORAGE_STD, 127, {0x55}, 0x057F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ec.log.clear();
        std::vector<uint8_t> data = c.data;
        ASSERT_EQ(EApiStorageAreaWriteImpl(c.id, c.offset, data.data(), data.size()),
                  EAPI_STATUS_SUCCESS);
        std::vector<EcAccess> writes;
        for (size_t i = 0; i < data.size(); ++i) {
            writes.push_back(W(static_cast<uint16_t>(c.firstRegister + i), data[i]));
        }
        EXPECT_EQ(ec.log, writes);

        // The read comes from the EC, not the image: change the EC behind the library's back.
        ec.log.clear();
        std::vector<EcAccess> reads;
        for (size_t i = 0; i < data.size(); ++i) {
            ec.regs[static_cast<uint16_t>(c.firstRegister + i)] ^= 0xFF;
            reads.push_back(R(static_cast<uint16_t>(c.firstRegister + i), data[i] ^ 0xFF));
        }
        std::vector<uint8_t> back(data.size() + 1, 0xEE);
        ASSERT_EQ(EApiStorageAreaReadImpl(c.id, c.offset, back.data(), data.size()),
                  EAPI_STATUS_SUCCESS);
        EXPECT_EQ(ec.log, reads);
        for (size_t i = 0; i < data.size(); ++i) {
            EXPECT_EQ(back[i], data[i] ^ 0xFF);
        }
        EXPECT_EQ(back[data.size()], 0xEE);  // nothing past ByteCnt
    }
    EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{});
}

TEST_F(StorageTest, RangeChecksNeverWrapAround) {
    struct Case {
        uint32_t offset;
        uint32_t count;
        bool fits;
    };
    const Case cases[] = {
        {0, 1, true},
        {127, 1, true},
        {0, 128, true},
        {3, 5, true},  // block length 1: no alignment refusal
        {128, 1, false},
        {0, 129, false},
        {100, 29, false},
        {0xFFFFFFFF, 1, false},
        {0xFFFFFFFF, 2, false},           // wraps to 1 in 32 bits
        {0xFFFFFF81, 0x80, false},        // wraps to 1
        {1, 0xFFFFFFFF, false},           // wraps to 0
        {0x80000000, 0x80000000, false},  // wraps to 0
    };
    for (uint32_t id : {EAPI_ID_STORAGE_STD, EAPI_ID_STORAGE_ZEP}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << "id " << id << " offset " << c.offset
                                            << " count " << c.count);
            ec.log.clear();
            trace.Clear();
            std::vector<uint8_t> buffer(c.fits ? c.count : 4, 0x5A);
            const uint32_t expected =
                c.fits ? EAPI_STATUS_SUCCESS : EAPI_STATUS_INVALID_BLOCK_LENGTH;
            EXPECT_EQ(EApiStorageAreaReadImpl(id, c.offset, buffer.data(), c.count), expected);
            EXPECT_EQ(EApiStorageAreaWriteImpl(id, c.offset, buffer.data(), c.count), expected);
            if (c.fits) {
                EXPECT_EQ(ec.log.size(), 2u * c.count);
            } else {
                EXPECT_TRUE(ec.log.empty());
                ASSERT_EQ(trace.reports().size(), 2u);
                EXPECT_EQ(trace.reports()[0].message,
                          "Read Len extends beyond End of Storage Area\n");
                EXPECT_EQ(trace.reports()[1].message,
                          "Write Len extends beyond End of Storage Area\n");
                EXPECT_EQ(trace.reports()[1].status, EAPI_STATUS_INVALID_BLOCK_LENGTH);
            }
        }
    }
}

TEST_F(StorageTest, RefusedWriteLeavesImageAndMarkAlone) {
    uint8_t data[129];
    std::fill(std::begin(data), std::end(data), 0x77);
    EXPECT_EQ(EApiStorageAreaWriteImpl(EAPI_ID_STORAGE_STD, 0, data, 129),
              EAPI_STATUS_INVALID_BLOCK_LENGTH);
    EXPECT_EQ(Velmar().storage.images[0][0], 0);
    EXPECT_EQ(Velmar().storage.written[0], 0u);
    StorageCommitAreas();
    EXPECT_TRUE(ec.log.empty());
}

// A read the EC does not answer is an error and the caller's buffer is left alone: what the
// image holds is not what the area holds. A write stops at the first byte the EC does not
// take; the bytes before it reached the EC and are committed at teardown.
TEST_F(StorageTest, AccessesTheEcDoesNotAnswerAreErrors) {
    ec.regs[0x0500] = 0x11;
    ec.regs[0x0501] = 0x22;
    uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    ASSERT_EQ(EApiStorageAreaReadImpl(EAPI_ID_STORAGE_STD, 0, buffer, 2), EAPI_STATUS_SUCCESS);
    ec.failWhen = [](const EcAccess& a) { return a.address == 0x0501; };
    uint8_t again[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(EApiStorageAreaReadImpl(EAPI_ID_STORAGE_STD, 0, again, 4), EAPI_STATUS_READ_ERROR);
    EXPECT_EQ(std::vector<uint8_t>(again, again + 4), std::vector<uint8_t>(4, 0xEE));

    ec.failWhen = [](const EcAccess& a) { return a.address == 0x0402; };
    uint8_t data[4] = {0xC0, 0xC1, 0xC2, 0xC3};
    ec.log.clear();
    EXPECT_EQ(EApiStorageAreaWriteImpl(EAPI_ID_STORAGE_ZEP, 0, data, 4), EAPI_STATUS_WRITE_ERROR);
    EXPECT_EQ(ec.log.size(), 3u);  // the failed byte is the last one tried
    EXPECT_EQ(Velmar().storage.written[1], 1u);

    // Without the EC device nothing is read or written, and nothing is marked for a commit.
    Velmar().lib.ecHandle = win::kInvalidHandle;
    Velmar().storage.written[0] = 0;
    const int before = ec.requests;
    EXPECT_EQ(EApiStorageAreaWriteImpl(EAPI_ID_STORAGE_STD, 10, data, 2), EAPI_STATUS_WRITE_ERROR);
    EXPECT_EQ(EApiStorageAreaReadImpl(EAPI_ID_STORAGE_STD, 0, again, 4), EAPI_STATUS_READ_ERROR);
    EXPECT_EQ(std::vector<uint8_t>(again, again + 4), std::vector<uint8_t>(4, 0xEE));
    EXPECT_EQ(ec.requests, before);
    EXPECT_EQ(Velmar().storage.written[0], 0u);
}

TEST_F(StorageTest, OpeningCommandWaits200Ms) {
    StorageOpenAreas();
    EXPECT_EQ(ec.log, (std::vector<EcAccess>{W(0x0178, 0x01)}));
    EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{200}));

    // A failed command still takes its wait.
    ec.failWhen = [](const EcAccess&) { return true; };
    StorageOpenAreas();
    EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{200, 200}));
}

TEST_F(StorageTest, CommitCommandsOnlyForWrittenAreasInTableOrder) {
    struct Case {
        const char* name;
        std::vector<uint32_t> writtenIds;  // in the order the areas are written
        std::vector<EcAccess> commits;
    };
    const Case cases[] = {
        {"nothing written", {}, {}},
        {"standard area", {EAPI_ID_STORAGE_STD}, {W(0x0178, 0x02)}},
        // The vendor area's registers are reloaded and its written byte put back first.
        {"vendor area", {EAPI_ID_STORAGE_ZEP}, {W(0x0178, 0x01), W(0x0400, 0x42), W(0x0278, 0x08)}},
        {"both, vendor first",
         {EAPI_ID_STORAGE_ZEP, EAPI_ID_STORAGE_STD},
         {W(0x0178, 0x02), W(0x0178, 0x01), W(0x0400, 0x42), W(0x0278, 0x08)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VelmarResetState();
        Velmar().lib.ecHandle = FakeEcDevice::kEcHandle;
        for (uint32_t id : c.writtenIds) {
            uint8_t byte = 0x42;
            ASSERT_EQ(EApiStorageAreaWriteImpl(id, 0, &byte, 1), EAPI_STATUS_SUCCESS);
        }
        ec.log.clear();
        clock.sleeps.clear();
        StorageCommitAreas();
        EXPECT_EQ(ec.log, c.commits);
        std::vector<uint32_t> waits;  // one after each command
        for (const EcAccess& a : c.commits) {
            if (a.address == 0x0178 || a.address == 0x0278) {
                waits.push_back(200);
            }
        }
        EXPECT_EQ(clock.sleeps, waits);
    }
}

// Teardown keeps the images and written marks: an area written once is committed again at the
// next teardown without a new write.
TEST_F(StorageTest, ImagesAndMarksOutliveATeardown) {
    uint8_t data[3] = {0xAA, 0xAB, 0xAC};
    ASSERT_EQ(EApiStorageAreaWriteImpl(EAPI_ID_STORAGE_STD, 5, data, 3), EAPI_STATUS_SUCCESS);
    StorageCommitAreas();
    StorageOpenAreas();
    ec.log.clear();
    clock.sleeps.clear();

    StorageCommitAreas();
    EXPECT_EQ(ec.log, (std::vector<EcAccess>{W(0x0178, 0x02)}));
    EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{200}));

    const uint8_t* image = Velmar().storage.images[0];
    EXPECT_EQ(std::vector<uint8_t>(image + 5, image + 8), (std::vector<uint8_t>{0xAA, 0xAB, 0xAC}));
}

// The vendor area shares its registers with the EC's I2C data buffer. Its commit first has
// the EC reload them from non-volatile memory and puts back the bytes the caller wrote, so
// neither a transfer's leftovers nor bytes the caller never wrote are saved; once committed,
// a byte is not put back again.
TEST_F(StorageTest, VendorCommitSavesTheCallersBytesNotTheI2cLeftovers) {
    uint8_t data[2] = {0x11, 0x12};
    ASSERT_EQ(EApiStorageAreaWriteImpl(EAPI_ID_STORAGE_ZEP, 3, data, 2), EAPI_STATUS_SUCCESS);
    // A transfer leaves its byte in the shared registers; a read shows it.
    ec.regs[0x0403] = 0x53;
    uint8_t read = 0;
    ASSERT_EQ(EApiStorageAreaReadImpl(EAPI_ID_STORAGE_ZEP, 3, &read, 1), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(read, 0x53);
    ec.log.clear();

    // The opening command does not get through: committing now would save the leftovers.
    ec.failWhen = [](const EcAccess& a) { return a.address == 0x0178; };
    StorageCommitAreas();
    EXPECT_EQ(ec.log, (std::vector<EcAccess>{W(0x0178, 0x01)}));

    ec.failWhen = nullptr;
    ec.log.clear();
    StorageCommitAreas();
    EXPECT_EQ(ec.log, (std::vector<EcAccess>{W(0x0178, 0x01), W(0x0403, 0x11), W(0x0404, 0x12),
                                             W(0x0278, 0x08)}));

    ec.log.clear();
    StorageCommitAreas();
    EXPECT_EQ(ec.log, (std::vector<EcAccess>{W(0x0178, 0x01), W(0x0278, 0x08)}));
}

}  // namespace

// What holds from the first use in a process: extension record ids and user
// name indices are counted from the start, so these run in a process of
// their own, in this order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaptureClient.h"
#include "SeqBuilder.h"

namespace {

std::vector<int> errorCodes;
std::vector<std::pair<unsigned long, unsigned long>> errorArgs;

void recordError(DPSContext, int code, unsigned long arg1, unsigned long arg2)
{
    errorCodes.push_back(code);
    errorArgs.emplace_back(arg1, arg2);
}

TEST(FirstUse, ExtensionRecordIdsStartAtOne)
{
    EXPECT_EQ(DPSGenerateExtensionRecID(), 1u);
    EXPECT_EQ(DPSGenerateExtensionRecID(), 2u);
    EXPECT_EQ(DPSGenerateExtensionRecID(), 3u);
}

TEST(FirstUse, UserNamesAreNumberedOncePerProcessAndDefinedPerSpace)
{
    capture::reset();
    const std::string setgray = seq::build({seq::real(0.5f), seq::systemName(150, true)}, 2);
    DPSContext a = capture::createContext(nullptr, nullptr, recordError);
    EXPECT_EQ(DPSNameFromIndex(0), nullptr);

    static const char *const names[] = {"alpha", nullptr, "beta"};
    int i0 = -5, i1 = -5, i2 = -5;
    int *const indices[] = {&i0, &i1, &i2};
    DPSMapNames(a, 3, names, indices);
    EXPECT_EQ(i0, 0);
    EXPECT_EQ(i1, 0); // a null name repeats the one before it
    EXPECT_EQ(i2, 1);
    EXPECT_EQ(capture::log(a).writes, (std::vector<std::string>{"0 /alpha defineusername\n",
                                                                 "1 /beta defineusername\n"}));
    EXPECT_EQ(a->lastNameIndex, 1);
    EXPECT_STREQ(DPSNameFromIndex(1), "beta");
    EXPECT_EQ(DPSNameFromIndex(2), nullptr);
    EXPECT_EQ(DPSNameFromIndex(-1), nullptr);

    capture::log(a).writes.clear();
    i0 = i1 = i2 = -5;
    DPSMapNames(a, 3, names, indices);
    EXPECT_EQ(i0, 0);
    EXPECT_EQ(i2, 1);
    EXPECT_TRUE(capture::log(a).writes.empty());

    // Another space hears the definitions before its context's first sequence.
    DPSContext b = capture::createContext();
    DPSBinObjSeqWrite(b, setgray.data(), unsigned(setgray.size()));
    EXPECT_EQ(capture::log(b).writes,
              (std::vector<std::string>{"0 /alpha defineusername\n", "1 /beta defineusername\n",
                                        setgray}));

    // A completed wait confirms them for the space; its next context sends none.
    capture::server = [](DPSContext c) { capture::reply(c, seq::build({seq::integer(0)}, 1)); };
    DPSWaitContext(b);
    EXPECT_EQ(b->space->lastNameIndex, 1);
    DPSContext b2 = capture::createContext(b->space);
    DPSBinObjSeqWrite(b2, setgray.data(), unsigned(setgray.size()));
    EXPECT_EQ(capture::log(b2).writes, std::vector<std::string>{setgray});

    // After an error, definitions the space has not confirmed go out again.
    DPSSafeSetLastNameIndex(a);
    EXPECT_EQ(a->lastNameIndex, -1);
    capture::log(a).writes.clear();
    DPSBinObjSeqWrite(a, setgray.data(), unsigned(setgray.size()));
    EXPECT_EQ(capture::log(a).writes.size(), 3u);

    // 128 characters are accepted; 129 are refused with no index for it or
    // for the names after it in the same call.
    static const std::string longest(128, 'n'), tooLong(129, 'm');
    const char *const accepted[] = {longest.c_str()};
    int i3 = -7;
    int *const acceptedIndex[] = {&i3};
    DPSMapNames(a, 1, accepted, acceptedIndex);
    EXPECT_EQ(i3, 2);
    const char *const refused[] = {tooLong.c_str(), "gamma"};
    int i4 = -7, i5 = -7;
    int *const refusedIndices[] = {&i4, &i5};
    DPSMapNames(a, 2, refused, refusedIndices);
    EXPECT_EQ(i4, -7);
    EXPECT_EQ(i5, -7);
    ASSERT_EQ(errorCodes, std::vector<int>{DPS_ERR_NAME_TOO_LONG});
    EXPECT_EQ(errorArgs[0].first, (unsigned long)tooLong.c_str());
    EXPECT_EQ(errorArgs[0].second, 129u);
    EXPECT_EQ(DPSNameFromIndex(3), nullptr);

    // The table grows past its first hundred names.
    static std::vector<std::string> many;
    for (int i = 0; i < 150; i++)
        many.push_back("name" + std::to_string(i));
    std::vector<const char *> manyNames;
    std::vector<int> manyIndices(150, -1);
    std::vector<int *> manyPointers;
    for (int i = 0; i < 150; i++) {
        manyNames.push_back(many[i].c_str());
        manyPointers.push_back(&manyIndices[i]);
    }
    DPSMapNames(a, 150, manyNames.data(), manyPointers.data());
    for (int i = 0; i < 150; i++)
        ASSERT_EQ(manyIndices[i], 3 + i);
    EXPECT_STREQ(DPSNameFromIndex(152), "name149");

    // Every context down a chain takes the new last index.
    DPSContext echo = DPSCreateTextContext(nullptr, nullptr);
    DPSChainContext(a, echo);
    static const char *const delta[] = {"delta"};
    int i6 = -1;
    int *const deltaIndex[] = {&i6};
    DPSMapNames(a, 1, delta, deltaIndex);
    EXPECT_EQ(i6, 153);
    EXPECT_EQ(echo->lastNameIndex, 153);
    DPSDestroyContext(echo);
}

} // namespace

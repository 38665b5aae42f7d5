// One call of a wrap: names, arguments, sending and waiting.
#include "DPSWrapCall.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dpsprivate.h"

namespace dps {

namespace {

const unsigned int FIELD_MAX = 0xFFFF; // an object's 16-bit length field

void putValue(unsigned char *bytes, size_t slot, uint32_t value)
{
    DPSPutBE32(bytes + slot + 4, value);
}

void putLength(unsigned char *bytes, size_t slot, unsigned int length)
{
    DPSPutBE16(bytes + slot + 2, length);
}

} // namespace

WrapCall::WrapCall(DPSContext ctx, const WrapTemplate &t) : ctx_(ctx), t_(t), bytes_(nullptr)
{
    if (t.argumentCount() != 0 || !t.userNames().empty())
        DPSCantHappen();
}

WrapCall::WrapCall(DPSContext ctx, WrapTemplate &t) : ctx_(ctx), t_(t), bytes_(t.bytes())
{
    mapUserNames();
}

WrapCall::WrapCall(DPSContext ctx, const WrapTemplate &t, unsigned char *copy, size_t capacity)
    : ctx_(ctx), t_(t), bytes_(copy)
{
    if (t.length() > capacity) {
        DPSCantHappen();
        bytes_ = nullptr;
        return;
    }
    memcpy(copy, t.bytes(), t.length());
    mapUserNames();
}

// Once per process, or again when an earlier attempt was cut short; the
// indices are written into every call's bytes.
void WrapCall::mapUserNames()
{
    const std::vector<const char *> &names = t_.userNames();
    if (names.empty() || !bytes_)
        return;
    int *indices = t_.userNameIndices();
    bool mapped = true;
    for (size_t i = 0; i < names.size(); i++)
        mapped = mapped && indices[i] >= 0;
    if (!mapped)
        DPSMapNames(ctx_, unsigned(names.size()), names.data(), t_.userNameIndexPointers());
    const std::vector<size_t> &slots = t_.userNameSlots();
    for (size_t i = 0; i < slots.size(); i++)
        putValue(bytes_, slots[i], uint32_t(indices[i]));
}

void WrapCall::setInt(size_t arg, long value)
{
    if (!bytes_)
        return;
    for (size_t slot : t_.slots(arg))
        putValue(bytes_, slot, uint32_t(int32_t(value)));
}

void WrapCall::setReal(size_t arg, double value)
{
    if (!bytes_)
        return;
    float f = float(value);
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    for (size_t slot : t_.slots(arg))
        putValue(bytes_, slot, bits);
}

void WrapCall::setBool(size_t arg, int value)
{
    if (!bytes_)
        return;
    for (size_t slot : t_.slots(arg))
        putValue(bytes_, slot, value ? 1 : 0);
}

void WrapCall::setArray(size_t arg, int type, const void *elements, unsigned int count)
{
    if (!bytes_ || arrayType_ >= 0) { // one array argument per template
        DPSCantHappen();
        return;
    }
    arrayType_ = type;
    arrayElements_ = elements;
    arrayCount_ = count < FIELD_MAX ? count : FIELD_MAX;
    // The elements follow the template's own objects and data.
    size_t offset = t_.length() - t_.headerLength();
    for (size_t slot : t_.slots(arg)) {
        putLength(bytes_, slot, arrayCount_);
        putValue(bytes_, slot, uint32_t(offset));
    }
}

void WrapCall::addText(size_t arg, const char *text)
{
    const std::vector<size_t> &slots = t_.slots(arg);
    if (!bytes_ || arg >= WRAP_MAX_ARGS || textsUsed_[arg] >= slots.size() ||
        textCount_ >= WRAP_MAX_TEXTS) {
        DPSCantHappen();
        return;
    }
    size_t length = text ? strlen(text) : 0;
    texts_[textCount_++] = {slots[textsUsed_[arg]++], text ? text : "",
                            unsigned(length < FIELD_MAX ? length : FIELD_MAX)};
}

void WrapCall::transmit()
{
    const unsigned char *bytes = bytes_ ? bytes_ : t_.bytes();
    size_t header = t_.headerLength();
    size_t offset = t_.length() - header + 8 * size_t(arrayCount_);
    for (unsigned int i = 0; i < textCount_; i++) {
        const Text &text = texts_[i];
        putLength(bytes_, text.slot, text.length);
        putValue(bytes_, text.slot, uint32_t(offset));
        // A name of no characters cannot be written (length 0 marks a user
        // name); the same key as a string is what the operators receive.
        bool name = t_.isNameSlot(text.slot) && text.length > 0;
        bytes_[text.slot] = name ? DPS_OBJ_NAME : DPS_OBJ_STRING;
        offset += text.length;
    }
    size_t total = header + offset;

    if (bytes_ && header == 8) {
        DPSPutBE32(bytes_ + 4, uint32_t(total));
    } else if (bytes_ && total <= FIELD_MAX) {
        DPSPutBE16(bytes_ + 2, unsigned(total));
    } else if (bytes_) {
        // A long array does not fit the short header: send the long form
        // ahead of the objects (offsets count from the first object either way).
        unsigned char extended[8] = {bytes[0], 0};
        DPSPutBE16(extended + 2, bytes[1]);
        DPSPutBE32(extended + 4, uint32_t(total - 4 + 8));
        DPSBinObjSeqWrite(ctx_, reinterpret_cast<const char *>(extended), sizeof extended);
        DPSWritePostScript(ctx_, reinterpret_cast<const char *>(bytes + 4),
                           unsigned(t_.length() - 4));
        bytes = nullptr;
    }
    unsigned char whole[WRAP_COPY_BYTES];
    if (oneWrite_ && bytes && arrayCount_ == 0 && total <= sizeof whole) {
        size_t at = t_.length();
        memcpy(whole, bytes, at);
        for (unsigned int i = 0; i < textCount_; i++) {
            memcpy(whole + at, texts_[i].chars, texts_[i].length);
            at += texts_[i].length;
        }
        DPSBinObjSeqWrite(ctx_, reinterpret_cast<const char *>(whole), unsigned(at));
        return;
    }
    if (bytes)
        DPSBinObjSeqWrite(ctx_, reinterpret_cast<const char *>(bytes), unsigned(t_.length()));
    if (arrayType_ >= 0 && arrayCount_ > 0)
        DPSWriteTypedObjectArray(ctx_, arrayType_, arrayElements_, arrayCount_);
    // The characters of all the texts in one write when they fit (an agent
    // runs each write as a batch of its own); longer ones one text a write.
    size_t characters = 0;
    for (unsigned int i = 0; i < textCount_; i++)
        characters += texts_[i].length;
    if (textCount_ > 1 && characters <= sizeof whole) {
        size_t at = 0;
        for (unsigned int i = 0; i < textCount_; i++) {
            memcpy(whole + at, texts_[i].chars, texts_[i].length);
            at += texts_[i].length;
        }
        if (at > 0)
            DPSWriteStringChars(ctx_, reinterpret_cast<const char *>(whole), unsigned(at));
        return;
    }
    for (unsigned int i = 0; i < textCount_; i++)
        if (texts_[i].length > 0)
            DPSWriteStringChars(ctx_, texts_[i].chars, texts_[i].length);
}

void WrapCall::send()
{
    transmit();
    if (ctx_->contextFlags)
        DPSWaitContext(ctx_);
}

void WrapCall::sendInOneWrite()
{
    oneWrite_ = true;
    send();
}

void WrapCall::ask(DPSResultRecord *results, unsigned int count)
{
    DPSSetResultTable(ctx_, results, count);
    transmit();
    DPSAwaitReturnValues(ctx_);
    // A wait that ends without the final tag (a text context has no results
    // to give) must not leave the table of a returned call installed.
    if (ctx_->resultTable == results)
        DPSSetResultTable(ctx_, nullptr, 0);
}

#ifndef NDEBUG
namespace {

void reportNestedWrapCall(DPSContext ctx, const char *wrapName)
{
    char message[160];
    snprintf(message, sizeof message,
             "%s called while a call of it is still active: the nested call is not sent", wrapName);
    DPSWarnProc(ctx, message);
}

} // namespace
#endif

void SharedWrap::run(DPSContext ctx, Runner runner, void *body)
{
#ifdef NDEBUG
    WrapCall c(ctx, template_);
    runner(body, c, results_);
#else
    if (active_) {
        reportNestedWrapCall(ctx, name_);
        return;
    }
    active_ = true;
    // Only a raise that some frame will catch leaves the wrap early.
    if (_Exc_Header) {
        DPSHandlerFrame frame;
        DPSPushHandler(&frame);
        if (setjmp(frame.jumpBuffer) != 0) {
            active_ = false;
            DPSRaise(frame.raisedCode, frame.raisedArg);
            return;
        }
        WrapCall c(ctx, template_);
        runner(body, c, results_);
        DPSPopHandler(&frame);
    } else {
        WrapCall c(ctx, template_);
        runner(body, c, results_);
    }
    active_ = false;
#endif
}

} // namespace dps

// What late binding costs: the same member called through the vtable and by
// IDispatch::Invoke (with the DISPID looked up once, as script hosts cache
// it, and with the name looked up on every call).
#include <benchmark/benchmark.h>

#include <Sample.h>
#include <SampleDispatch.h>

#include <string>

#include "platform/comrt/ComObject.h"

namespace korvel {
namespace {

class CAdder final : public CDispatchObject<CAdder, ISample> {
public:
    HRESULT get_Width(int32_t* v) override { return *v = 0, S_OK; }
    HRESULT put_Width(int32_t) override { return S_OK; }
    HRESULT get_Name(BSTR* v) override { return *v = nullptr, S_OK; }
    HRESULT put_Name(BSTR) override { return S_OK; }
    // Out of line, as a member reached from a host through the vtable of a
    // shared library always is; inlined, the vtable side would measure an
    // empty loop.
    [[gnu::noinline]] HRESULT Add(int32_t a, int32_t b, int32_t* sum) override {
        *sum = a + b;
        return S_OK;
    }
    HRESULT Describe(VARIANT, BSTR* t) override { return *t = nullptr, S_OK; }
    HRESULT Split(double, int32_t*, double*) override { return S_OK; }
    HRESULT Fail(int32_t) override { return E_FAIL; }
    HRESULT get_Child(ISample** v) override { return *v = nullptr, S_OK; }
    HRESULT putref_Child(ISample*) override { return S_OK; }
    HRESULT Flag(VARIANT_BOOL, VARIANT_BOOL* r) override { return *r = 0, S_OK; }
    HRESULT Kind(eSampleKind, int32_t* r) override { return *r = 0, S_OK; }
    HRESULT Label(BSTR, BSTR* r) override { return *r = nullptr, S_OK; }
    HRESULT get_Item(int32_t, double* v) override { return *v = 0, S_OK; }
    HRESULT put_Item(int32_t, double) override { return S_OK; }
    HRESULT Swap(int32_t*) override { return S_OK; }
    HRESULT Handle(intptr_t, intptr_t* r) override { return *r = 0, S_OK; }
};

void VtableCall(benchmark::State& state) {
    CAdder* object = NewObject<CAdder>();
    ISample* sample = object;
    benchmark::DoNotOptimize(sample);
    int32_t sum = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sample);
        sample->Add(3, 4, &sum);
        benchmark::DoNotOptimize(sum);
    }
    object->Release();
}
BENCHMARK(VtableCall);

void InvokeCall(benchmark::State& state, bool lookUpName) {
    CAdder* object = NewObject<CAdder>();
    IDispatch* dispatch = object;
    std::u16string name = u"add";
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    VARIANT args[2];
    for (auto& a : args) VariantInit(&a);
    args[0].vt = VT_I4;
    args[0].lVal = 4;
    args[1].vt = VT_I4;
    args[1].lVal = 3;
    DISPPARAMS params{args, nullptr, 2, 0};
    VARIANT result;
    VariantInit(&result);
    for (auto _ : state) {
        if (lookUpName) dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
        dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        benchmark::DoNotOptimize(result.lVal);
    }
    object->Release();
}
BENCHMARK_CAPTURE(InvokeCall, cached_dispid, false);
BENCHMARK_CAPTURE(InvokeCall, name_each_call, true);

}  // namespace
}  // namespace korvel

BENCHMARK_MAIN();

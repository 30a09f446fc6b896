package zelisr.script;

/**
 * Control of the scripted registry, for native tests that call it through JNI. All methods are
 * static and thread-safe.
 *
 * <p>A key names one registry call as {@code SimpleClassName.method}, a constructor as
 * {@code SimpleClassName.<init>} (both {@code ISRService} constructors share
 * {@code "ISRService.<init>"}); the accessors of {@code RzRecoverableException} are keyed
 * {@code "RzException.<method>"}. An unknown key, or a rule that cannot apply to its key, is
 * refused with an IllegalArgumentException when the rule is set.
 *
 * <p>Each key has at most one rule; a later rule replaces the earlier one. A rule applies to every
 * matching call until {@link #reset}. Without rules the registry behaves exactly like the
 * reference registry.
 *
 * <p>A call is recorded (while recording is on) before its rule applies, so a call that throws is
 * in the log too. Then its rule, if it fires, decides the call; otherwise random failures, if on,
 * may throw; otherwise the call runs normally.
 *
 * <p>The accessors of exceptions thrown by rules and by random failures consult rules and are
 * recorded too; those of exceptions the registry itself throws are plain.
 */
public final class Script {
    private Script() {
    }

    /**
     * Back to the initial state: no rules, no random failures, injected count 0, recording on and
     * an empty call log; the registry store, the repository settings, the recorded stop requests
     * and the migration count are cleared.
     */
    public static void reset() {
        Engine.reset();
    }

    /** The call throws {@code new RzRecoverableException(messageNumber, traceText, inserts)}. */
    public static void failKnown(String key, long messageNumber, String traceText, Object[] inserts) {
        Engine.failKnown(key, messageNumber, traceText, inserts);
    }

    /** The call throws a {@link ScriptedRecoverableException}, a subclass of RzRecoverableException. */
    public static void failKnownSubclass(String key, long messageNumber, String traceText, Object[] inserts) {
        Engine.failKnownSubclass(key, messageNumber, traceText, inserts);
    }

    /** The call throws a plain (not recoverable) RzException without inserts. */
    public static void failRz(String key, long messageNumber, String traceText) {
        Engine.failRz(key, messageNumber, traceText);
    }

    /**
     * The call first calls {@link #nativeCallback} with the key, on the calling thread, then goes
     * ahead normally (an exception of the callback passes). The key "ISRAdapter.&lt;clinit&gt;"
     * names the static initialiser of ISRAdapter, which is never recorded.
     */
    public static void callNative(String key) {
        Engine.callNative(key);
    }

    /** Registered by the native test that sets a {@link #callNative} rule. */
    public static native void nativeCallback(String key);

    /** The call throws thrown, as it is (a checked exception too). */
    public static void failWith(String key, Throwable thrown) {
        Engine.failWith(key, thrown);
    }

    /** A RuntimeException with this message whose toString throws: it cannot print its stack trace. */
    public static RuntimeException badTrace(String message) {
        return Engine.badTrace(message);
    }

    /** The call throws {@code new RuntimeException(message)}; message may be null. */
    public static void failRuntime(String key, String message) {
        Engine.failRuntime(key, message);
    }

    /** The call throws {@code new Error(message)}. */
    public static void failError(String key, String message) {
        Engine.failError(key, message);
    }

    /**
     * The call returns null. Only for methods that return an object: a constructor cannot yield
     * null through JNI NewObject, so constructors are refused.
     */
    public static void returnNull(String key) {
        Engine.returnNull(key);
    }

    /**
     * The call returns value: a Boolean for a boolean method, a Long for long, an Integer for int,
     * otherwise an instance of the return type (arrays as given; null means null). Refused for
     * constructors and void methods.
     */
    public static void returnValue(String key, Object value) {
        Engine.returnValue(key, value);
    }

    /**
     * For "ISRAdapter.getBTDs", "ISRAdapter.getPoliciesWithoutDoc" and
     * "ISRAdapter.getServicesWithoutDoc": the call returns new elements built from names, in that
     * order; a null name gives a null element. BTDs get content "" and URI
     * "/apiv1/business/businesstransactions/" + name; policies the requested type and URI
     * "/apiv1/policy/" + type + "/" + name; services namespace "ns-" + name.
     */
    public static void returnNames(String key, String[] names) {
        Engine.returnNames(key, names);
    }

    /**
     * For the three listing keys of {@link #returnNames}: the normal result with the element at
     * index replaced by null. A call whose result is too short for index throws an
     * IllegalStateException.
     */
    public static void nullElement(String key, int index) {
        Engine.nullElement(key, index);
    }

    /**
     * The rule now set for key fires only after n further matching calls have run normally. A key
     * without rule is refused with an IllegalStateException.
     */
    public static void skip(String key, int n) {
        Engine.skip(key, n);
    }

    /**
     * Every scripted call, except the RzException accessors, throws an RzRecoverableException with
     * message number 0x7FFF0001, trace text "injected failure" and the key as insert, with this
     * probability (a Random of this seed). 0 turns random failures off.
     */
    public static void failRandomly(double probability, long seed) {
        Engine.failRandomly(probability, seed);
    }

    /** How many random failures were thrown since {@link #reset}. */
    public static long injected() {
        return Engine.injected();
    }

    /**
     * An insert whose toString misbehaves: mode "throw" throws a RuntimeException, mode "null"
     * returns null.
     */
    public static Object badInsert(String mode) {
        return Engine.badInsert(mode);
    }

    /**
     * The calls recorded since {@link #reset} or {@link #clearCalls}, in order across all
     * threads, each as {@code key(arg, ...)}: strings in double quotes without escaping, null as
     * null, booleans and numbers as Java prints them, registry objects in their constructor form,
     * e.g. {@code ISRAdapter.createBTD(BTDDocument("n", "c"))}.
     */
    public static String[] calls() {
        return Engine.calls();
    }

    public static void clearCalls() {
        Engine.clearCalls();
    }

    /** Switches recording of calls on or off (on after start and after {@link #reset}). */
    public static void record(boolean on) {
        Engine.record(on);
    }
}

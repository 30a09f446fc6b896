package zelisr.script;

import com.quarn.broker.isr.BTDDocument;
import com.quarn.broker.isr.ISRAdapter;
import com.quarn.broker.isr.ISRPolicy;
import com.quarn.broker.isr.ISRService;
import com.quarn.broker.isr.migration.ISRMigration;
import com.quarn.broker.plugin.RzException;
import com.quarn.broker.plugin.RzRecoverableException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.Collections;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Random;
import java.util.WeakHashMap;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicLong;
import zelisr.hook.ArrayRule;
import zelisr.hook.Hook;

/**
 * The rules, the call log and the random failures behind {@link Script}, and the entry point of
 * the scripted {@link Hook}. Public only because the hook lives in another package; tests use
 * {@link Script}.
 *
 * <p>Thread-safety: the hot path ({@link #before}) reads a concurrent map and volatile fields and
 * appends to the log under its own lock. Changes to rules and settings are serialised on
 * {@code CONTROL} and re-derive {@link Hook#ON}.
 */
public final class Engine {
    /** Message number of the failures that {@link Script#failRandomly} injects. */
    static final long INJECTED_MESSAGE_NUMBER = 0x7FFF0001L;

    private static final Object CONTROL = new Object();

    private static final ConcurrentHashMap<String, Rule> RULES = new ConcurrentHashMap<>();

    private static final List<String> CALLS = new ArrayList<>();

    private static final AtomicLong INJECTED = new AtomicLong();

    /** Exceptions thrown by rules; identity keys, dropped when the exception is collected. */
    private static final Map<Object, Boolean> SCRIPTED = Collections.synchronizedMap(new WeakHashMap<>());

    private static final List<Runnable> RESETS = new CopyOnWriteArrayList<>();

    private static volatile boolean recording = true;

    private static volatile RandomFailures randomFailures;

    /** What a key names: a constructor, or a method and its return type (void.class for none). */
    private record Target(boolean constructor, Class<?> returns) {
        /** True for a method with a reference return type (void counts as primitive). */
        boolean returnsObject() {
            return !constructor && !returns.isPrimitive();
        }
    }

    /**
     * The classes of the Java contract whose calls a script can target. MessageFlowProxy is named, not
     * loaded: one scripted jar leaves it out.
     */
    private static final List<Class<?>> CONTRACT = List.of(ISRAdapter.class, ISRPolicy.class, BTDDocument.class,
            ISRService.class, ISRMigration.class, RzException.class);

    private static final Map<String, Target> TARGETS = targets();

    /** The ISRAdapter methods that return an array of registry objects. */
    private static final List<String> ARRAY_KEYS = arrayKeys();

    /**
     * Every public constructor ("Class.<init>") and public method ("Class.method") of the contract's
     * classes, from the classes themselves: a new Java method is a target without a line here.
     */
    private static Map<String, Target> targets() {
        Map<String, Target> t = new HashMap<>();
        // The static initialiser of ISRAdapter: not recorded, only a callNative rule applies.
        t.put("ISRAdapter.<clinit>", new Target(false, void.class));
        t.put("MessageFlowProxy.stopMessageFlow", new Target(false, void.class));
        for (Class<?> c : CONTRACT) {
            if (c.getConstructors().length > 0) {
                t.put(c.getSimpleName() + ".<init>", new Target(true, void.class));
            }
            for (Method m : c.getDeclaredMethods()) {
                if (!Modifier.isPublic(m.getModifiers()) || m.isSynthetic()) {
                    continue;
                }
                Target target = new Target(false, m.getReturnType());
                Target before = t.put(c.getSimpleName() + "." + m.getName(), target);
                if (before != null && !before.equals(target)) {
                    throw new IllegalStateException(c.getSimpleName() + "." + m.getName()
                            + ": overloads with different return types cannot share a key");
                }
            }
        }
        return Collections.unmodifiableMap(t);
    }

    private static List<String> arrayKeys() {
        List<String> keys = new ArrayList<>();
        for (Method m : ISRAdapter.class.getDeclaredMethods()) {
            if (Modifier.isPublic(m.getModifiers()) && m.getReturnType().isArray()) {
                keys.add("ISRAdapter." + m.getName());
            }
        }
        Collections.sort(keys);
        return Collections.unmodifiableList(keys);
    }

    private Engine() {
    }

    // ---- the hook's side ----

    public static Object before(String key, Object[] args) {
        if (recording && !key.endsWith(".<clinit>")) {
            String call = render(key, args);
            synchronized (CALLS) {
                CALLS.add(call);
            }
        }
        Rule rule = RULES.get(key);
        if (rule != null && rule.fires()) {
            return rule.apply();
        }
        RandomFailures random = randomFailures;
        if (random != null && !key.startsWith("RzException.")) {
            random.maybeThrow(key);
        }
        return Hook.PROCEED;
    }

    public static boolean scripted(Object exception) {
        return SCRIPTED.containsKey(exception);
    }

    public static void onReset(Runnable action) {
        RESETS.add(action);
    }

    private static <T extends RzException> T mark(T exception) {
        SCRIPTED.put(exception, Boolean.TRUE);
        return exception;
    }

    // ---- rendering of calls ----

    static String render(String key, Object[] args) {
        StringBuilder b = new StringBuilder(key).append('(');
        for (int i = 0; i < args.length; i++) {
            if (i > 0) {
                b.append(", ");
            }
            b.append(renderArg(args[i]));
        }
        return b.append(')').toString();
    }

    /**
     * Strings in double quotes, null as null, everything else by its toString: Java's form for
     * booleans and numbers, the constructor form for registry objects.
     */
    private static String renderArg(Object arg) {
        if (arg instanceof String) {
            return "\"" + arg + "\"";
        }
        try {
            return String.valueOf(arg);
        } catch (RuntimeException e) {
            return "<" + arg.getClass().getName() + ">";
        }
    }

    // ---- rules ----

    private enum Action {
        FAIL_KNOWN, FAIL_KNOWN_SUBCLASS, FAIL_RZ, FAIL_RUNTIME, FAIL_ERROR, RETURN_VALUE, ARRAY, CALL_NATIVE, THROW
    }

    private static final class Rule {
        private final Action action;
        private final long messageNumber;
        private final String text;
        private final Object[] inserts;
        private final Object value;
        /** Matching calls still to pass normally before the rule fires. */
        private final AtomicInteger skip = new AtomicInteger();

        Rule(Action action, long messageNumber, String text, Object[] inserts, Object value) {
            this.action = action;
            this.messageNumber = messageNumber;
            this.text = text;
            this.inserts = inserts == null ? null : inserts.clone();
            this.value = value;
        }

        boolean fires() {
            if (skip.get() == 0) {
                return true;
            }
            return skip.getAndUpdate(n -> n > 0 ? n - 1 : 0) == 0;
        }

        Object apply() {
            switch (action) {
                case FAIL_KNOWN:
                    throw mark(new RzRecoverableException(messageNumber, text, inserts));
                case FAIL_KNOWN_SUBCLASS:
                    throw mark(new ScriptedRecoverableException(messageNumber, text, inserts));
                case FAIL_RZ:
                    throw mark(new RzException(messageNumber, text));
                case FAIL_RUNTIME:
                    throw new RuntimeException(text);
                case FAIL_ERROR:
                    throw new Error(text);
                case THROW:
                    throw Engine.<RuntimeException>sneaky((Throwable) value);
                case CALL_NATIVE:
                    Script.nativeCallback(text);
                    return Hook.PROCEED;
                default:
                    return value;
            }
        }
    }

    private static final class RandomFailures {
        private final double probability;
        private final Random random;

        RandomFailures(double probability, long seed) {
            this.probability = probability;
            this.random = new Random(seed);
        }

        void maybeThrow(String key) {
            // Random is thread-safe; with one thread the sequence is fixed by the seed.
            if (random.nextDouble() < probability) {
                INJECTED.incrementAndGet();
                throw mark(new RzRecoverableException(INJECTED_MESSAGE_NUMBER, "injected failure", key));
            }
        }
    }

    private static Target target(String key) {
        Target t = key == null ? null : TARGETS.get(key);
        if (t == null) {
            throw new IllegalArgumentException("unknown key: " + key);
        }
        return t;
    }

    private static void refreshOn() {
        Hook.ON = recording || !RULES.isEmpty() || randomFailures != null;
    }

    private static void put(String key, Rule rule) {
        synchronized (CONTROL) {
            RULES.put(key, rule);
            refreshOn();
        }
    }

    private static void fail(String key, Action action, long messageNumber, String text, Object[] inserts) {
        target(key);
        put(key, new Rule(action, messageNumber, text, inserts, null));
    }

    static void failKnown(String key, long messageNumber, String traceText, Object[] inserts) {
        fail(key, Action.FAIL_KNOWN, messageNumber, traceText, inserts);
    }

    static void failKnownSubclass(String key, long messageNumber, String traceText, Object[] inserts) {
        fail(key, Action.FAIL_KNOWN_SUBCLASS, messageNumber, traceText, inserts);
    }

    static void failRz(String key, long messageNumber, String traceText) {
        fail(key, Action.FAIL_RZ, messageNumber, traceText, null);
    }

    static void failRuntime(String key, String message) {
        fail(key, Action.FAIL_RUNTIME, 0, message, null);
    }

    static void failError(String key, String message) {
        fail(key, Action.FAIL_ERROR, 0, message, null);
    }

    @SuppressWarnings("unchecked")
    private static <T extends Throwable> T sneaky(Throwable thrown) throws T {
        throw (T) thrown;
    }

    static void failWith(String key, Throwable thrown) {
        target(key);
        if (thrown == null) {
            throw new IllegalArgumentException(key + ": nothing to throw");
        }
        put(key, new Rule(Action.THROW, 0, null, null, thrown));
    }

    /** A RuntimeException whose toString throws, so that it cannot print its stack trace. */
    public static final class BadTraceException extends RuntimeException {
        private static final long serialVersionUID = 1L;

        BadTraceException(String message) {
            super(message);
        }

        @Override
        public String toString() {
            throw new IllegalStateException("toString of BadTraceException failed");
        }
    }

    static RuntimeException badTrace(String message) {
        return new BadTraceException(message);
    }

    static void callNative(String key) {
        target(key);
        put(key, new Rule(Action.CALL_NATIVE, 0, key, null, null));
    }

    static void returnValue(String key, Object value) {
        Target t = target(key);
        if (t.constructor()) {
            throw new IllegalArgumentException(key + ": a constructor cannot return a value or null");
        }
        if (t.returns() == void.class) {
            throw new IllegalArgumentException(key + ": the method returns nothing");
        }
        Class<?> expected = t.returns().isPrimitive() ? boxed(t.returns()) : t.returns();
        if (value == null ? t.returns().isPrimitive() : !expected.isInstance(value)) {
            throw new IllegalArgumentException(key + ": needs a value of " + expected.getName() + ", got "
                    + (value == null ? "null" : value.getClass().getName()));
        }
        put(key, new Rule(Action.RETURN_VALUE, 0, null, null, value));
    }

    static void returnNull(String key) {
        Target t = target(key);
        if (!t.returnsObject()) {
            throw new IllegalArgumentException(key + ": only a method that returns an object can return null");
        }
        put(key, new Rule(Action.RETURN_VALUE, 0, null, null, null));
    }

    static void returnNames(String key, String[] names) {
        arrayKey(key);
        if (names == null) {
            throw new IllegalArgumentException(key + ": names must not be null");
        }
        put(key, new Rule(Action.ARRAY, 0, null, null, ArrayRule.ofNames(names)));
    }

    static void nullElement(String key, int index) {
        arrayKey(key);
        if (index < 0) {
            throw new IllegalArgumentException(key + ": negative index " + index);
        }
        put(key, new Rule(Action.ARRAY, 0, null, null, ArrayRule.nullAt(index)));
    }

    private static void arrayKey(String key) {
        target(key);
        if (!ARRAY_KEYS.contains(key)) {
            throw new IllegalArgumentException(key + ": only " + ARRAY_KEYS + " return registry arrays");
        }
    }

    static void skip(String key, int n) {
        target(key);
        if (n < 0) {
            throw new IllegalArgumentException(key + ": negative skip " + n);
        }
        synchronized (CONTROL) {
            Rule rule = RULES.get(key);
            if (rule == null) {
                throw new IllegalStateException(key + ": no rule to skip");
            }
            rule.skip.set(n);
        }
    }

    static void failRandomly(double probability, long seed) {
        if (!(probability >= 0.0 && probability <= 1.0)) {
            throw new IllegalArgumentException("probability must be within [0, 1]: " + probability);
        }
        synchronized (CONTROL) {
            randomFailures = probability == 0.0 ? null : new RandomFailures(probability, seed);
            refreshOn();
        }
    }

    static long injected() {
        return INJECTED.get();
    }

    static void record(boolean on) {
        synchronized (CONTROL) {
            recording = on;
            refreshOn();
        }
    }

    static String[] calls() {
        synchronized (CALLS) {
            return CALLS.toArray(new String[0]);
        }
    }

    static void clearCalls() {
        synchronized (CALLS) {
            CALLS.clear();
        }
    }

    static void reset() {
        synchronized (CONTROL) {
            RULES.clear();
            randomFailures = null;
            INJECTED.set(0);
            recording = true;
            SCRIPTED.clear();
            clearCalls();
            for (Runnable r : RESETS) {
                r.run();
            }
            refreshOn();
        }
    }

    private static Class<?> boxed(Class<?> primitive) {
        if (primitive == boolean.class) {
            return Boolean.class;
        }
        if (primitive == long.class) {
            return Long.class;
        }
        if (primitive == int.class) {
            return Integer.class;
        }
        throw new IllegalArgumentException("no boxing for " + primitive);
    }

    // ---- inserts that misbehave ----

    private static final class ThrowingInsert {
        @Override
        public String toString() {
            throw new RuntimeException("insert toString failed");
        }
    }

    private static final class NullInsert {
        @Override
        public String toString() {
            return null;
        }
    }

    static Object badInsert(String mode) {
        if ("throw".equals(mode)) {
            return new ThrowingInsert();
        }
        if ("null".equals(mode)) {
            return new NullInsert();
        }
        throw new IllegalArgumentException("badInsert mode must be \"throw\" or \"null\": " + mode);
    }
}
